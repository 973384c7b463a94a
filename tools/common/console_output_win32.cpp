/*
 * Switches the console to UTF-8 and escape sequences, and on destruction undoes only what the
 * constructor recorded as changed.
 */
#include <windows.h>

#include "common/console_output.h"

namespace zov {

TConsoleOutput::TConsoleOutput() {
    FCodePage = ::GetConsoleOutputCP();  // 0 without a console
    if (FCodePage != 0) {
        ::SetConsoleOutputCP(CP_UTF8);
    }
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Fails when standard output is a file or a pipe; FModeSet then stays false.
    if (::GetConsoleMode(out, &mode)) {
        FMode = mode;
        FModeSet = ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
}

TConsoleOutput::~TConsoleOutput() {
    if (FModeSet) {
        ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), static_cast<DWORD>(FMode));
    }
    if (FCodePage != 0) {
        ::SetConsoleOutputCP(FCodePage);
    }
}

}  // namespace zov
