// Windows: file names and arguments through the UTF-16 calls.
#include <windows.h>

#include <shellapi.h>

#include <cerrno>

#include "image/utf8_files.h"

namespace zov {

std::FILE* OpenUtf8File(const std::string& Utf8, const char* Mode) {
    const std::string NarrowMode(Mode);
    const std::wstring WideMode(NarrowMode.begin(), NarrowMode.end());
    std::FILE* File = ::_wfopen(PathFromUtf8(Utf8).c_str(), WideMode.c_str());
    // The C library calls a file that another program holds open "no permission"; it is
    // in use, which its user can end.
    if (File == nullptr &&
        (::GetLastError() == ERROR_SHARING_VIOLATION || ::GetLastError() == ERROR_LOCK_VIOLATION)) {
        errno = EBUSY;
    }
    return File;
}

std::vector<std::string> ArgumentTexts(int Argc, char** Argv) {
    int Count = 0;
    LPWSTR* Wide = ::CommandLineToArgvW(::GetCommandLineW(), &Count);
    if (Wide == nullptr) {
        return std::vector<std::string>(Argv, Argv + Argc);
    }
    std::vector<std::string> Arguments;
    for (int Index = 0; Index < Count; ++Index) {
        const int Size =
            ::WideCharToMultiByte(CP_UTF8, 0, Wide[Index], -1, nullptr, 0, nullptr, nullptr);
        std::string Text(static_cast<std::size_t>(Size > 0 ? Size : 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, Wide[Index], -1, Text.data(), Size, nullptr, nullptr);
        Text.resize(Text.size() - 1);  // the terminating zero
        Arguments.push_back(std::move(Text));
    }
    ::LocalFree(Wide);
    return Arguments;
}

}  // namespace zov
