/*
 * Plays the programmer's end of the line over one file descriptor, which the constructor opens and
 * puts into raw mode and Close gives back. Sending and both kinds of reading go through the shared
 * descriptor helpers, each with a time limit.
 */
#include "support/sim_host.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "support/fd_io.h"

namespace zov::test {

TSimHost::TSimHost(const std::string& PortPath) {
    FFd = open(PortPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + PortPath);
    }
    termios settings{};
    tcgetattr(FFd, &settings);
    // Raw mode turns off echo, line editing and newline translation, which would alter binary
    // frames.
    cfmakeraw(&settings);
    tcsetattr(FFd, TCSANOW, &settings);
    // Drops bytes queued before this host opened the port.
    tcflush(FFd, TCIOFLUSH);
}

TSimHost::~TSimHost() {
    Close();
}

void TSimHost::Close() {
    if (FFd >= 0) {
        close(FFd);
        // The -1 lets the destructor run after an explicit Close without closing the descriptor
        // twice.
        FFd = -1;
    }
}

bool TSimHost::Send(const std::vector<std::uint8_t>& Bytes) {
    return WriteAll(FFd, Bytes, std::chrono::seconds(1));
}

std::vector<std::uint8_t> TSimHost::Read(std::size_t Count, std::chrono::milliseconds Timeout) {
    return ReadUpTo(FFd, Count, Timeout);
}

std::vector<std::uint8_t> TSimHost::ReadFor(std::chrono::milliseconds Window) {
    // The largest size_t is a count that is never reached, so the window alone ends the read.
    return Read(static_cast<std::size_t>(-1), Window);
}

}  // namespace zov::test
