// The Intel HEX reader on arbitrary text: a THexError or an image that the writer
// writes and the reader reads back unchanged.
#include <cstdint>
#include <string>

#include "hex_image_check.h"
#include "image/intel_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    zov::THexImage image;
    try {
        image = zov::ReadIntelHex(text);
    } catch (const zov::THexError&) {
        return 0;
    }
    zov::fuzz::CheckRuns(image);
    for (const int perLine : {1, 16, 255}) {
        zov::fuzz::Check(zov::ReadIntelHex(zov::WriteIntelHex(image, perLine)) == image);
    }
    return 0;
}
