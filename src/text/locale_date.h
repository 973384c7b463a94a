// The short date format of a named locale or of the user's settings, from the OS (one
// file per OS).
#pragma once

#include <optional>
#include <string>

namespace zov {

// Year 1 to 9999, month 1 to 12, day 1 to 31, in the short date format of the LC_TIME
// locale TimeLocale; nothing when the OS does not have that locale.
std::optional<std::string> LocaleShortDate(int Year, int Month, int Day,
                                           const std::string& TimeLocale);

// The same in the short date format that the user chose for this account: on Windows the
// user's own settings (they may differ from any named locale's), elsewhere the LC_TIME
// locale of the environment. Nothing when the system gives none; where no locale is set
// (C, POSIX) that is nothing too, since the C locale's mm/dd/yy is ambiguous.
std::optional<std::string> UserShortDate(int Year, int Month, int Day);

}  // namespace zov
