// The terminal of a POSIX system.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

std::optional<int> ReadInputChar(int TimeoutMs) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, TimeoutMs) <= 0) {
        return std::nullopt;
    }
    char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) {
        return -1;
    }
    return static_cast<unsigned char>(c);
}

}  // namespace zov
