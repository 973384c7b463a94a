// The Intel HEX reader on arbitrary text: a THexError or an image that the writer
// writes and the reader reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/intel_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    zov::THexImage image;
    try {
        image = zov::ReadIntelHex(text);
    } catch (const zov::THexError&) {
        return 0;
    }
    bool first = true;
    std::size_t end = 0;
    for (const auto& [address, bytes] : image) {
        // Runs stay below 64 KiB, never overlap and never touch.
        if (bytes.empty() || address + bytes.size() > 0x10000 || (!first && address <= end)) {
            std::abort();
        }
        first = false;
        end = address + bytes.size();
    }
    for (const int perLine : {1, 16, 255}) {
        if (zov::ReadIntelHex(zov::WriteIntelHex(image, perLine)) != image) {
            std::abort();
        }
    }
    return 0;
}
