#include "gui_win32/wide_text.h"

#include <windows.h>

namespace zov {

std::wstring WideText(const std::string& Utf8) {
    if (Utf8.empty()) {
        return {};
    }
    const int Size = static_cast<int>(Utf8.size());
    const int Length = ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, nullptr, 0);
    std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, Wide.data(), Length);
    return Wide;
}

std::string Utf8Text(const std::wstring& Wide) {
    if (Wide.empty()) {
        return {};
    }
    const int Size = static_cast<int>(Wide.size());
    const int Length =
        ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size, nullptr, 0, nullptr, nullptr);
    std::string Utf8(static_cast<std::size_t>(Length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size, Utf8.data(), Length, nullptr, nullptr);
    return Utf8;
}

}  // namespace zov
