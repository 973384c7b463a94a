// The S-record reader on arbitrary text: a THexError or an image that, written out again
// as S1 lines (here, from the record layout) and as Intel HEX, reads back unchanged.
#include <cstdint>
#include <cstdio>
#include <string>

#include "hex_image_check.h"
#include "image/intel_hex.h"
#include "image/srecord.h"

namespace {

// Count, address, data; checksum = 0xFF minus the low byte of their sum.
std::string SLine(char Type, std::uint16_t Address, const std::uint8_t* Bytes, std::size_t N) {
    const unsigned count = static_cast<unsigned>(N) + 3;
    unsigned sum = count + (Address >> 8) + (Address & 0xFF);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", count);
    std::string line = std::string("S") + Type + digits;
    std::snprintf(digits, sizeof digits, "%02X", Address >> 8);
    line += digits;
    std::snprintf(digits, sizeof digits, "%02X", Address & 0xFF);
    line += digits;
    for (std::size_t i = 0; i < N; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", Bytes[i]);
        line += digits;
        sum += Bytes[i];
    }
    std::snprintf(digits, sizeof digits, "%02X", 0xFF - (sum & 0xFF));
    return line + digits + "\n";
}

std::string WriteS1(const zov::THexImage& Image, std::size_t PerLine) {
    std::string text;
    for (const auto& [address, bytes] : Image) {
        for (std::size_t at = 0; at < bytes.size(); at += PerLine) {
            const std::size_t n = bytes.size() - at < PerLine ? bytes.size() - at : PerLine;
            text += SLine('1', static_cast<std::uint16_t>(address + at), bytes.data() + at, n);
        }
    }
    return text + SLine('9', 0, nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    zov::THexImage image;
    try {
        image = zov::ReadSRecords(text);
    } catch (const zov::THexError&) {
        return 0;
    }
    zov::fuzz::CheckRuns(image);
    for (const std::size_t perLine : {1u, 16u, 252u}) {
        zov::fuzz::Check(zov::ReadSRecords(WriteS1(image, perLine)) == image);
    }
    zov::fuzz::Check(zov::ReadIntelHex(zov::WriteIntelHex(image)) == image);
    return 0;
}
