// The container loader on arbitrary bytes: it accepts or refuses, and what it accepts
// is made only of bytes of the container, record after record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/firmware.h"

namespace {

class TQuietMessages final : public zov::TImageMessages {
  public:
    void ShowMessage(const std::string&) override {}
};

void Check(bool Condition) {
    if (!Condition) {
        std::abort();
    }
}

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
        Check(record.Length >= 6 && record.Length <= 261);
        Check(record.RawBytes.size() == record.Length);
        Check(offset + 2 + record.RawBytes.size() <= Size);
        Check(record.Key == (Data[offset] | Data[offset + 1] << 8));
        Check(std::memcmp(record.RawBytes.data(), Data + offset + 2, record.RawBytes.size()) == 0);
        offset += 2 + record.RawBytes.size();
    }
    return 0;
}
