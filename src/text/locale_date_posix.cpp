#include <locale.h>

#include <ctime>

#include "text/date_text.h"
#include "text/locale_date.h"

namespace zov {

std::optional<std::string> LocaleShortDate(int Year, int Month, int Day,
                                           const std::string& TimeLocale) {
    // A locale object of its own: the process's global locale is never switched.
    const locale_t locale = ::newlocale(LC_TIME_MASK, TimeLocale.c_str(), nullptr);
    if (locale == nullptr) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = Year - 1900;
    tm.tm_mon = Month - 1;
    tm.tm_mday = Day;
    char text[64];
    const std::size_t length = ::strftime_l(text, sizeof text, "%x", &tm, locale);
    ::freelocale(locale);
    if (length == 0) {
        return std::nullopt;
    }
    return std::string(text, length);
}

std::optional<std::string> UserShortDate(int Year, int Month, int Day) {
    const std::string name = UserTimeLocale();
    if (IsPlainTimeLocale(name)) {
        return std::nullopt;
    }
    return LocaleShortDate(Year, Month, Day, name);
}

}  // namespace zov
