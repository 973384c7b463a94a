/*
 * Turns build times into dates to show. BuildTimeSeconds reads the text, UnixToDateTime makes a
 * day count of it, and the two short-date functions pass that count to DateText, each with its own
 * way of asking for a locale's format. DateText checks the range, finds the calendar date and
 * falls back to yyyy-mm-dd when the locale gives nothing.
 */
#include "text/date_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/locale_date.h"

namespace zov {

namespace {

constexpr double kUnixEpochDay = 25569.0;  // 1970-01-01 with 1899-12-30 as day 0
constexpr double kFirstDay = -693593.0;    // 0001-01-01
constexpr double kLastDay = 2958465.0;     // 9999-12-31

struct TCivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian date of a day counted from 1970-01-01.
TCivilDate CivilFromDays(std::int64_t Days) {
    // Counts from 0000-03-01, so that a leap day ends its year. Day 0 becomes 719468: era 4, day
    // 135080 of it, year 369, day 306 of that year, month 10 from March, so 1970-01-01.
    Days += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down.
    const std::int64_t era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(Days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

template <class TLocaleDate>
std::string DateText(double DateTime, const TLocaleDate& LocaleDate) {
    // NaN fails both range comparisons below and would reach the integer cast.
    if (!std::isfinite(DateTime)) {
        return kDateOutOfRange;
    }
    // Rounds down, so -0.25 belongs to day -1, not 0.
    const double day = std::floor(DateTime);
    if (day < kFirstDay || day > kLastDay) {
        return kDateOutOfRange;
    }
    const TCivilDate date = CivilFromDays(static_cast<std::int64_t>(day - kUnixEpochDay));
    if (auto text = LocaleDate(static_cast<int>(date.year), static_cast<int>(date.month),
                               static_cast<int>(date.day))) {
        return *text;
    }
    char text[32];  // the year is 1 to 9999 here
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year), date.month,
                  date.day);
    return text;
}

}  // namespace

bool IsPlainTimeLocale(const std::string& Name) {
    return Name.empty() || Name == "C" || Name == "POSIX" || Name.rfind("C.", 0) == 0;
}

double UnixToDateTime(std::int64_t Seconds) {
    return static_cast<double>(Seconds) / 86400.0 + kUnixEpochDay;
}

std::string ShortDateText(double DateTime, const std::string& TimeLocale) {
    return DateText(DateTime, [&TimeLocale](int Year, int Month, int Day) {
        return IsPlainTimeLocale(TimeLocale) ? std::nullopt
                                             : LocaleShortDate(Year, Month, Day, TimeLocale);
    });
}

std::string UserShortDateText(double DateTime) {
    return DateText(DateTime, UserShortDate);
}

std::string TimeLocaleOf(const char* LcAll, const char* LcTime, const char* Lang) {
    for (const char* name : {LcAll, LcTime, Lang}) {
        if (name != nullptr && *name != '\0') {
            return name;
        }
    }
    return "C";
}

std::string UserTimeLocale() {
    return TimeLocaleOf(std::getenv("LC_ALL"), std::getenv("LC_TIME"), std::getenv("LANG"));
}

std::int64_t BuildTimeSeconds(const std::string& BuildTime) {
    const char* first = BuildTime.data();
    const char* last = first + BuildTime.size();
    // from_chars takes a minus but no plus, so the plus is skipped here; "+-5" would then read as
    // -5 and is refused.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return 0;
        }
    }
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(first, last, seconds);
    // Empty text, an overflow or trailing characters, as in "12a", give 0.
    if (error != std::errc() || end != last) {
        return 0;
    }
    return seconds;
}

}  // namespace zov
