// The short date format of a named locale, from the OS (one file per OS).
#pragma once

#include <optional>
#include <string>

namespace zov {

// Year 1 to 9999, month 1 to 12, day 1 to 31, in the short date format of the LC_TIME
// locale TimeLocale; nothing when the OS does not have that locale.
std::optional<std::string> LocaleShortDate(int Year, int Month, int Day,
                                           const std::string& TimeLocale);

}  // namespace zov
