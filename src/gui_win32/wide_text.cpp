/*
 * Converts between UTF-8 and UTF-16 in two calls: the first measures, the second fills a string of
 * that length.
 */
#include "gui_win32/wide_text.h"

#include <windows.h>

namespace zov {

std::wstring WideText(const std::string& Utf8) {
    if (Utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(Utf8.size());
    // An explicit size leaves the terminator out of the count: "zł" is 3 bytes and gives 2 units.
    // A size of 0 would be an error, hence the early return.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8Text(const std::wstring& Wide) {
    if (Wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(Wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace zov
