// Windows: the locale's own short date format (GetDateFormatEx). A POSIX-style name such as
// pl_PL.UTF-8 is taken as the Windows name pl-PL.
#include <windows.h>

#include "text/locale_date.h"

namespace zov {

std::optional<std::string> LocaleShortDate(int Year, int Month, int Day,
                                           const std::string& TimeLocale) {
    std::wstring Name;
    for (const char C : TimeLocale.substr(0, TimeLocale.find_first_of(".@"))) {
        Name.push_back(C == '_' ? L'-' : static_cast<wchar_t>(static_cast<unsigned char>(C)));
    }
    if (Name.empty() || !::IsValidLocaleName(Name.c_str())) {
        return std::nullopt;
    }
    SYSTEMTIME Date{};
    Date.wYear = static_cast<WORD>(Year);
    Date.wMonth = static_cast<WORD>(Month);
    Date.wDay = static_cast<WORD>(Day);
    wchar_t Wide[64];
    const int Length =
        ::GetDateFormatEx(Name.c_str(), DATE_SHORTDATE, &Date, nullptr, Wide, 64, nullptr);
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

}  // namespace zov
