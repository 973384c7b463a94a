// Build times as the about window shows them.
#pragma once

#include <cstdint>
#include <string>

namespace zov {

// Days since 1899-12-30 (day 0); the fraction is the time of day. No time zone.
double UnixToDateTime(std::int64_t Seconds);

// The date part in the short date format of the LC_TIME locale named TimeLocale. Where no
// locale is set ("", "C", "POSIX", "C.UTF-8") or the named one is not installed, yyyy-mm-dd:
// the C locale's own short date (mm/dd/yy) would be ambiguous. A value outside the years 1
// to 9999 (or not a number) gives kDateOutOfRange instead of a calendar date.
std::string ShortDateText(double DateTime, const std::string& TimeLocale = "C");
// The same in the user's own short date format (UserShortDate), else yyyy-mm-dd.
std::string UserShortDateText(double DateTime);

// Whether TimeLocale names no locale of its own: "", "C", "POSIX", "C.UTF-8".
bool IsPlainTimeLocale(const std::string& TimeLocale);

// The LC_TIME locale that the environment names: LC_ALL, else LC_TIME, else LANG, the first
// that is set and not empty; "C" when none is.
std::string TimeLocaleOf(const char* LcAll, const char* LcTime, const char* Lang);
// The same, read from this process's environment.
std::string UserTimeLocale();

inline constexpr const char* kDateOutOfRange = "(data poza zakresem)";

// The build time text as seconds: a decimal integer with an optional sign, else 0.
std::int64_t BuildTimeSeconds(const std::string& BuildTime);

}  // namespace zov
