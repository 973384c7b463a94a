// Build times as the about window shows them.
#pragma once

#include <cstdint>
#include <string>

namespace zov {

// Days since 1899-12-30 (day 0); the fraction is the time of day. No time zone.
double UnixToDateTime(std::int64_t Seconds);

// The date part as yyyy-mm-dd; a value outside the years 1 to 9999 (or not a number)
// gives kDateOutOfRange instead of a calendar date.
std::string ShortDateText(double DateTime);

inline constexpr const char* kDateOutOfRange = "(data poza zakresem)";

// The build time text as seconds: a decimal integer with an optional sign, else 0.
std::int64_t BuildTimeSeconds(const std::string& BuildTime);

}  // namespace zov
