// The console of Windows.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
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
    // The call fails when standard output is not a console, for instance a file.
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) &&
        info.srWindow.Right > info.srWindow.Left) {
        // Both edges belong to the window, so columns 0 to 119 make 120.
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
    return 80;
}

// Wine's console takes the escape sequences as text, and consoles before Windows 10 take
// none: the cursor and the colours are set by the console's own calls, between flushes.
void ConsoleLinesUp(std::size_t Lines) {
    std::cout.flush();
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (Lines == 0 || !::GetConsoleScreenBufferInfo(out, &info)) {
        return;
    }
    const SHORT up = static_cast<SHORT>(std::min<std::size_t>(Lines, info.dwCursorPosition.Y));
    ::SetConsoleCursorPosition(out, COORD{0, static_cast<SHORT>(info.dwCursorPosition.Y - up)});
}

void ConsolePainted(const std::string& Text, TConsoleColour Colour) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (Colour == TConsoleColour::None || !::GetConsoleScreenBufferInfo(out, &info)) {
        std::cout << Text;
        return;
    }
    constexpr WORD kWhite =
        FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;
    static constexpr WORD kAttributes[] = {0, BACKGROUND_GREEN, BACKGROUND_RED | kWhite,
                                           BACKGROUND_RED | BACKGROUND_GREEN};
    std::cout.flush();
    ::SetConsoleTextAttribute(out, kAttributes[static_cast<int>(Colour)]);
    std::cout << Text << std::flush;
    ::SetConsoleTextAttribute(out, info.wAttributes);
}

// A console's bytes are in its input code page, which has no room for most letters: a
// console line is read as UTF-16. Redirected input is taken as it stands.
std::optional<std::string> ReadInputLine() {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(in, &mode)) {
        std::string line;
        if (!std::getline(std::cin, line)) {
            return std::nullopt;
        }
        return line;
    }
    std::wstring wide;
    for (;;) {
        wchar_t c = 0;
        DWORD read = 0;
        if (!::ReadConsoleW(in, &c, 1, &read, nullptr) || read == 0) {
            if (wide.empty()) {
                return std::nullopt;
            }
            break;
        }
        if (c == L'\n') {
            break;
        }
        if (c != L'\r') {
            wide += c;
        }
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string line(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), line.data(), size,
                          nullptr, nullptr);
    return line;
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
    // Peeking leaves the events in the queue for the read that follows. Count is then the number
    // really copied, which bounds the loop.
    if (!::PeekConsoleInputA(In, Records.data(), Count, &Count)) {
        return false;
    }
    for (DWORD Index = 0; Index < Count; ++Index) {
        // Event is a union, so KeyEvent has a meaning only when the type is KEY_EVENT; the test
        // below checks that first. Key releases are passed over.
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
    // GetConsoleMode succeeds just for a console. Input from a pipe or a file skips the wait and
    // goes straight to ReadFile.
    if (::GetConsoleMode(In, &Mode) && !ConsoleLineWaiting(In)) {
        ::Sleep(static_cast<DWORD>(TimeoutMs));
        // One more look after the sleep; a line finished meanwhile is read now, otherwise the
        // caller gets its turn back.
        if (!ConsoleLineWaiting(In)) {
            return std::nullopt;
        }
    }
    char c = 0;
    DWORD Read = 0;
    // A failed read and a read of 0 bytes are both reported as the end of the input.
    if (!::ReadFile(In, &c, 1, &Read, nullptr) || Read != 1) {
        return -1;
    }
    return static_cast<unsigned char>(c);
}

}  // namespace zov
