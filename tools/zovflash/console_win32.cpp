// The console of Windows.
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <vector>

#include "console_system.h"

namespace zov {

TSystemWords SystemWords() {
    // Closing the console window stops the run like Ctrl+C; only a lost pipe is outlived.
    return {"Ctrl+C, Ctrl+Break or closing the console window", "A closed output pipe", "COM3",
            "COM4",
            "name, USB ids, product and serial number where the "
            "system has them, whether the port is in use"};
}

bool StdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool StdoutIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

std::size_t TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) &&
        info.srWindow.Right > info.srWindow.Left) {
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
    return 80;
}

namespace {

// Whether a finished line (Enter pressed) waits in the console's input, so that reading it
// cannot block; typed characters are echoed once it is read.
bool ConsoleLineWaiting(HANDLE In) {
    DWORD Count = 0;
    if (!::GetNumberOfConsoleInputEvents(In, &Count) || Count == 0) {
        return false;
    }
    std::vector<INPUT_RECORD> Records(Count);
    if (!::PeekConsoleInputA(In, Records.data(), Count, &Count)) {
        return false;
    }
    for (DWORD Index = 0; Index < Count; ++Index) {
        const auto& Key = Records[Index].Event.KeyEvent;
        if (Records[Index].EventType == KEY_EVENT && Key.bKeyDown && Key.uChar.AsciiChar == '\r') {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<int> ReadInputChar(int TimeoutMs) {
    const HANDLE In = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD Mode = 0;
    if (::GetConsoleMode(In, &Mode) && !ConsoleLineWaiting(In)) {
        ::Sleep(static_cast<DWORD>(TimeoutMs));
        if (!ConsoleLineWaiting(In)) {
            return std::nullopt;
        }
    }
    char c = 0;
    DWORD Read = 0;
    if (!::ReadFile(In, &c, 1, &Read, nullptr) || Read != 1) {
        return -1;
    }
    return static_cast<unsigned char>(c);
}

}  // namespace zov
