// Windows: short dates by GetDateFormatEx, of a named locale or of the user's own settings.
// A POSIX-style name such as pl_PL.UTF-8 is taken as the Windows name pl-PL.
#include <windows.h>

#include "text/locale_date.h"

namespace zov {

namespace {

std::optional<std::string> FormattedDate(const wchar_t* Locale, int Year, int Month, int Day) {
    SYSTEMTIME Date{};
    Date.wYear = static_cast<WORD>(Year);
    Date.wMonth = static_cast<WORD>(Month);
    Date.wDay = static_cast<WORD>(Day);
    wchar_t Wide[64];
    const int Length = ::GetDateFormatEx(Locale, DATE_SHORTDATE, &Date, nullptr, Wide, 64, nullptr);
    if (Length <= 1) {
        return std::nullopt;
    }
    char Text[256];
    const int Size =
        ::WideCharToMultiByte(CP_UTF8, 0, Wide, Length - 1, Text, sizeof Text, nullptr, nullptr);
    if (Size <= 0) {
        return std::nullopt;
    }
    return std::string(Text, static_cast<std::size_t>(Size));
}

}  // namespace

std::optional<std::string> LocaleShortDate(int Year, int Month, int Day,
                                           const std::string& TimeLocale) {
    std::wstring Name;
    for (const char C : TimeLocale.substr(0, TimeLocale.find_first_of(".@"))) {
        Name.push_back(C == '_' ? L'-' : static_cast<wchar_t>(static_cast<unsigned char>(C)));
    }
    if (Name.empty() || !::IsValidLocaleName(Name.c_str())) {
        return std::nullopt;
    }
    return FormattedDate(Name.c_str(), Year, Month, Day);
}

std::optional<std::string> UserShortDate(int Year, int Month, int Day) {
    // The environment's LC_TIME means nothing here: Windows keeps the user's choice itself,
    // with any change made to the format in the control panel.
    return FormattedDate(LOCALE_NAME_USER_DEFAULT, Year, Month, Day);
}

}  // namespace zov
