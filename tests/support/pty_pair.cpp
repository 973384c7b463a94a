/*
 * Opens a pseudo-terminal pair, sets both sides to raw mode and makes the controlling side
 * non-blocking, which the bounded loops of fd_io rely on. Send and Receive work on the controlling
 * side; the queue count and the settings are read through the terminal side.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "support/fd_io.h"

namespace zov::test {

TPtyPair::TPtyPair() {
    char Name[256] = {};
    if (::openpty(&FController, &FTerminal, Name, nullptr, nullptr) != 0) {
        throw std::system_error(errno, std::system_category(), "openpty");
    }
    FTerminalPath = Name;
    for (const int Fd : {FController, FTerminal}) {
        termios Settings{};
        ::tcgetattr(Fd, &Settings);
        ::cfmakeraw(&Settings);
        ::tcsetattr(Fd, TCSANOW, &Settings);
    }
    ::fcntl(FController, F_SETFL, ::fcntl(FController, F_GETFL) | O_NONBLOCK);
}

TPtyPair::~TPtyPair() {
    ::close(FTerminal);
    // HangUp has already closed this side when it is -1; closing the old number again could hit an
    // unrelated descriptor.
    if (FController >= 0) {
        ::close(FController);
    }
}

std::int32_t TPtyPair::TerminalQueued() const {
    int Count = 0;
    return ::ioctl(FTerminal, FIONREAD, &Count) == 0 ? Count : 0;
}

void TPtyPair::HangUp() {
    ::close(FController);
    FController = -1;
}

std::string TPtyPair::ShortName() const {
    const std::string Prefix = "/dev/";
    // Cuts the five characters of the prefix: "/dev/pts/3" becomes "pts/3".
    return FTerminalPath.substr(Prefix.size());
}

void TPtyPair::Send(const std::vector<std::uint8_t>& Bytes) {
    if (!WriteAll(FController, Bytes, std::chrono::seconds(10))) {
        throw std::system_error(errno, std::system_category(), "write to pty");
    }
}

std::vector<std::uint8_t> TPtyPair::Receive(std::size_t Count, std::chrono::milliseconds Limit) {
    return ReadUpTo(FController, Count, Limit);
}

// Settings belong to the terminal, not to a descriptor, so changes made through another open of it
// show here.
termios TPtyPair::TerminalSettings() const {
    termios Settings{};
    ::tcgetattr(FTerminal, &Settings);
    return Settings;
}

}  // namespace zov::test
