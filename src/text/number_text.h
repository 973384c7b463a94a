// Numbers as a person writes them on a command line, read the same way by every tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zov {

// A whole number up to Max: decimal, or hexadecimal after 0x or 0X. A leading zero before
// more digits is refused, since one reader takes 0100 for octal and the next for decimal;
// so are signs, blanks and any other character.
std::optional<std::uint64_t> ReadWholeNumber(std::string_view Text, std::uint64_t Max);

// Seconds ("30", "0.5", "1e-3") as whole milliseconds: 0, or from 1 ms to MaxMs. A value
// between 0 and 1 ms is refused rather than rounded to 0, which means "no bound"; so are
// signs, not-a-number and infinity.
std::optional<std::uint32_t> ReadSecondsAsMs(std::string_view Text, std::uint32_t MaxMs);

}  // namespace zov
