// Windows: file names and arguments through the UTF-16 calls.
#include <windows.h>

#include <shellapi.h>

#include "image/utf8_files.h"

namespace zov {

std::FILE* OpenUtf8File(const std::string& Utf8, const char* Mode) {
    const std::string NarrowMode(Mode);
    // Widening character by character is enough because fopen modes are plain ASCII.
    const std::wstring WideMode(NarrowMode.begin(), NarrowMode.end());
    return ::_wfopen(PathFromUtf8(Utf8).c_str(), WideMode.c_str());
}

std::vector<std::string> ArgumentTexts(int Argc, char** Argv) {
    int Count = 0;
    LPWSTR* Wide = ::CommandLineToArgvW(::GetCommandLineW(), &Count);
    if (Wide == nullptr) {
        // When the command line cannot be split, argv is used as it is, in the code page.
        return std::vector<std::string>(Argv, Argv + Argc);
    }
    std::vector<std::string> Arguments;
    for (int Index = 0; Index < Count; ++Index) {
        // This first call only measures; the length -1 makes the size include the terminating
        // zero.
        const int Size =
            ::WideCharToMultiByte(CP_UTF8, 0, Wide[Index], -1, nullptr, 0, nullptr, nullptr);
        // A failed conversion reports 0; the minimum of one byte keeps the resize below from
        // underflowing and yields an empty argument.
        std::string Text(static_cast<std::size_t>(Size > 0 ? Size : 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, Wide[Index], -1, Text.data(), Size, nullptr, nullptr);
        Text.resize(Text.size() - 1);  // the terminating zero
        Arguments.push_back(std::move(Text));
    }
    ::LocalFree(Wide);
    return Arguments;
}

}  // namespace zov
