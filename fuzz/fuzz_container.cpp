// The container loader on arbitrary bytes: it accepts or refuses, and what it accepts
// is made only of bytes of the container, record after record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"

#include "image/firmware.h"

namespace {

class TQuietMessages final : public zov::TImageMessages {
  public:
    void ShowMessage(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    // An empty span stands for a missing embedded image, which throws by contract.
    if (Size == 0) {
        return 0;
    }
    TQuietMessages messages;
    zov::TFirmWare firmware(messages, {Data, Size});
    if (!firmware.LoadImage("")) {
        return 0;
    }
    std::size_t offset = 60;
    for (const zov::TLDane& record : firmware.RecordList()) {
        zov::fuzz::Check(record.Length >= 6 && record.Length <= 261);
        zov::fuzz::Check(record.RawBytes.size() == record.Length);
        zov::fuzz::Check(offset + 2 + record.RawBytes.size() <= Size);
        zov::fuzz::Check(record.Key == (Data[offset] | Data[offset + 1] << 8));
        zov::fuzz::Check(
            std::memcmp(record.RawBytes.data(), Data + offset + 2, record.RawBytes.size()) == 0);
        offset += 2 + record.RawBytes.size();
    }
    return 0;
}
