#include "support/sim_host.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zov::test {

TSimHost::TSimHost(const std::string& PortPath) {
    FFd = open(PortPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FFd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + PortPath);
    }
    termios settings{};
    tcgetattr(FFd, &settings);
    cfmakeraw(&settings);
    tcsetattr(FFd, TCSANOW, &settings);
    tcflush(FFd, TCIOFLUSH);
}

TSimHost::~TSimHost() {
    Close();
}

void TSimHost::Close() {
    if (FFd >= 0) {
        close(FFd);
        FFd = -1;
    }
}

bool TSimHost::Send(const std::vector<std::uint8_t>& Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t sent = write(FFd, Bytes.data() + done, Bytes.size() - done);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd out{FFd, POLLOUT, 0};
                if (poll(&out, 1, 1000) <= 0) {
                    return false;
                }
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

std::vector<std::uint8_t> TSimHost::Read(std::size_t Count, std::chrono::milliseconds Timeout) {
    using TSteadyClock = std::chrono::steady_clock;
    const auto deadline = TSteadyClock::now() + Timeout;
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < Count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TSteadyClock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd in{FFd, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left.count())) <= 0 || (in.revents & POLLIN) == 0) {
            if (in.revents & (POLLHUP | POLLERR)) {
                break;
            }
            continue;
        }
        std::uint8_t chunk[512];
        const std::size_t want = std::min(sizeof chunk, Count - bytes.size());
        const ssize_t got = read(FFd, chunk, want);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

std::vector<std::uint8_t> TSimHost::ReadFor(std::chrono::milliseconds Window) {
    return Read(static_cast<std::size_t>(-1), Window);
}

}  // namespace zov::test
