// Hexadecimal text of the log lines.
#pragma once

#include <cstdint>
#include <string>

namespace zov {

// Each byte as two upper-case digits and a blank. Count arrives reduced to its low
// 16 bits, as the callers' 32-bit counts always did, and is capped at 32768 bytes.
std::string HexText(const std::uint8_t* Bytes, std::uint32_t Count);

// Upper-case hexadecimal with an even number of digits: 5 -> 05, 291 -> 0123.
std::string ByteToHexText(std::uint32_t Value);

}  // namespace zov
