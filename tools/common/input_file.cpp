#include "common/input_file.h"

#include <algorithm>
#include <stdexcept>

#include "common/input_source.h"

namespace zov {

void TInputSource::Fail(const std::string& Why) const {
    throw std::runtime_error("cannot read " + FPath + ": " + Why);
}

std::vector<std::uint8_t> ReadInputFile(const std::string& Path, std::size_t Limit) {
    const auto source = NewInputSource(Path);
    source->Open();
    const auto tooLarge = [&] {
        source->Fail("larger than " + std::to_string(Limit) +
                     " bytes, which no firmware file reaches");
    };
    const std::uintmax_t size = source->Size();
    if (size > Limit) {
        tooLarge();
    }
    // The size may change while we read: never take more than Limit bytes.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == data.size()) {
            if (have > Limit) {
                tooLarge();
            }
            data.resize(std::min(data.size() * 2, Limit + 1));
        }
        const std::size_t n = source->ReadSome(data.data() + have, data.size() - have);
        if (n == 0) {
            break;
        }
        have += n;
    }
    if (have > Limit) {
        tooLarge();
    }
    data.resize(have);
    return data;
}

}  // namespace zov
