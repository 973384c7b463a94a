// Windows: the arguments through the UTF-16 command line.
#include <windows.h>

#include <shellapi.h>

#include "app/program_arguments.h"

namespace zov {

std::vector<std::string> ArgumentTexts(int Argc, char** Argv) {
    int count = 0;
    // The array and its strings are one allocation, so the single LocalFree after the loop
    // releases them all.
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(Argv, Argv + Argc);
    }
    std::vector<std::string> arguments;
    for (int index = 0; index < count; ++index) {
        // A length of -1 makes the size include the terminating zero: "AB" gives 3. A failed
        // conversion gives 0, and the one-character minimum below then leaves an empty argument.
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, text.data(), size, nullptr, nullptr);
        text.resize(text.size() - 1);  // the terminating zero
        arguments.push_back(std::move(text));
    }
    ::LocalFree(wide);
    return arguments;
}

}  // namespace zov
