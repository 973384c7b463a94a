// Bytes as the trace writes them ("EE EE 00 12 34 ": two upper-case digits and a space
// each), and back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zov::test {

inline std::string HexBytes(const std::vector<std::uint8_t>& Bytes) {
    std::string hex;
    for (const std::uint8_t b : Bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", b);
        hex += digits;
    }
    return hex;
}

// Parses "TX:EE EE 00 12 34 " back into bytes.
inline std::vector<std::uint8_t> BytesOfTrace(const std::string& Line) {
    std::vector<std::uint8_t> bytes;
    const auto colon = Line.find(':');
    for (std::size_t i = colon + 1; i + 1 < Line.size(); i += 3) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(Line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

}  // namespace zov::test
