#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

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
    return FTerminalPath.substr(Prefix.size());
}

void TPtyPair::Send(const std::vector<std::uint8_t>& Bytes) {
    std::size_t Sent = 0;
    while (Sent < Bytes.size()) {
        const ssize_t R = ::write(FController, Bytes.data() + Sent, Bytes.size() - Sent);
        if (R > 0) {
            Sent += static_cast<std::size_t>(R);
        } else if (R < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::system_error(errno, std::system_category(), "write to pty");
        } else {
            pollfd Fd = {FController, POLLOUT, 0};
            ::poll(&Fd, 1, 100);
        }
    }
}

std::vector<std::uint8_t> TPtyPair::Receive(std::size_t Count, std::chrono::milliseconds Limit) {
    std::vector<std::uint8_t> Got;
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (Got.size() < Count) {
        std::uint8_t Buffer[4096];
        const ssize_t R = ::read(FController, Buffer, std::min(sizeof Buffer, Count - Got.size()));
        if (R > 0) {
            Got.insert(Got.end(), Buffer, Buffer + R);
            continue;
        }
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0) {
            break;
        }
        pollfd Fd = {FController, POLLIN, 0};
        ::poll(&Fd, 1, static_cast<int>(Left.count()));
    }
    return Got;
}

termios TPtyPair::TerminalSettings() const {
    termios Settings{};
    ::tcgetattr(FTerminal, &Settings);
    return Settings;
}

}  // namespace zov::test
