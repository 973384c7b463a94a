// The terminal of a POSIX system.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "console_system.h"

namespace zov {

TSystemWords SystemWords() {
    return {"SIGINT/SIGTERM", "A closed output pipe or terminal (SIGPIPE, SIGHUP)", "/dev/ttyUSB0",
            "/dev/ttyUSB1", "USB ids, names, serial number, by-id name, in use"};
}

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO) != 0;
}

std::size_t TerminalColumns() {
    winsize size{};
    // A terminal may accept the call and still report 0 columns when its size is unknown.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

void ConsoleLinesUp(std::size_t Lines) {
    if (Lines > 0) {
        std::cout << "\x1b[" << Lines << "A\r";
    }
}

void ConsolePainted(const std::string& Text, TConsoleColour Colour) {
    static constexpr const char* kCodes[] = {"", "\x1b[1;30;42m", "\x1b[1;37;41m", "\x1b[1;30;43m"};
    if (Colour == TConsoleColour::None) {
        std::cout << Text;
        return;
    }
    std::cout << kCodes[static_cast<int>(Colour)] << Text << "\x1b[0m";
}

std::optional<std::string> ReadInputLine() {
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    return line;
}

std::optional<int> ReadInputChar(int TimeoutMs) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // Input that was closed also makes poll return, and the read below then gets 0 bytes and
    // reports the end.
    if (poll(&in, 1, TimeoutMs) <= 0) {
        return std::nullopt;
    }
    char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) {
        return -1;
    }
    // Through unsigned char a byte 0xFF becomes 255 and cannot be mistaken for the -1 of the end.
    return static_cast<unsigned char>(c);
}

}  // namespace zov
