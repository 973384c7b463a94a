// Windows: short dates by GetDateFormatEx, of a named locale or of the user's own settings.
// A POSIX-style name such as pl_PL.UTF-8 is taken as the Windows name pl-PL.
#include <windows.h>

#include "text/locale_date.h"

namespace zov {

namespace {

std::optional<std::string> FormattedDate(const wchar_t* Locale, int Year, int Month, int Day) {
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(Year);
    date.wMonth = static_cast<WORD>(Month);
    date.wDay = static_cast<WORD>(Day);
    wchar_t wide[64];
    const int length = ::GetDateFormatEx(Locale, DATE_SHORTDATE, &date, nullptr, wide, 64, nullptr);
    if (length <= 1) {
        return std::nullopt;
    }
    char text[256];
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide, length - 1, text, sizeof text, nullptr, nullptr);
    if (size <= 0) {
        return std::nullopt;
    }
    return std::string(text, static_cast<std::size_t>(size));
}

}  // namespace

std::optional<std::string> LocaleShortDate(int Year, int Month, int Day,
                                           const std::string& TimeLocale) {
    std::wstring name;
    for (const char c : TimeLocale.substr(0, TimeLocale.find_first_of(".@"))) {
        name.push_back(c == '_' ? L'-' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    if (name.empty() || !::IsValidLocaleName(name.c_str())) {
        return std::nullopt;
    }
    return FormattedDate(name.c_str(), Year, Month, Day);
}

std::optional<std::string> UserShortDate(int Year, int Month, int Day) {
    // The environment's LC_TIME means nothing here: Windows keeps the user's choice itself,
    // with any change made to the format in the control panel.
    return FormattedDate(LOCALE_NAME_USER_DEFAULT, Year, Month, Day);
}

}  // namespace zov
