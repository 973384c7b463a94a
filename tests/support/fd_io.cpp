/*
 * Turns non-blocking reads and writes into bounded waits: each loop tries the descriptor first and
 * polls only when it would block. The write limit restarts with every wait, while the read limit
 * is one deadline for the whole call.
 */
#include "support/fd_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zov::test {

bool WriteAll(int Fd, const std::vector<std::uint8_t>& Bytes,
              std::chrono::milliseconds StallLimit) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t sent = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
        if (sent > 0) {
            // A write may take only part: if 4096 of 10000 bytes went out, the next round starts
            // at offset 4096.
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && errno != EAGAIN) {
            return false;
        }
        pollfd out{Fd, POLLOUT, 0};
        if (::poll(&out, 1, static_cast<int>(StallLimit.count())) <= 0) {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> ReadUpTo(int Fd, std::size_t Count, std::chrono::milliseconds Limit) {
    using TSteady = std::chrono::steady_clock;
    const auto deadline = TSteady::now() + Limit;
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < Count) {
        std::uint8_t chunk[4096];
        // Never asks for more than is still missing, so further bytes stay queued for the next
        // call.
        const ssize_t got = ::read(Fd, chunk, std::min(sizeof chunk, Count - bytes.size()));
        if (got > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0 || errno != EAGAIN) {
            break;  // hung up
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TSteady::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd in{Fd, POLLIN, 0};
        // A hang-up with data still queued reports POLLIN as well, and the loop goes on to read
        // that data.
        if (::poll(&in, 1, static_cast<int>(left.count())) > 0 && (in.revents & POLLIN) == 0) {
            break;  // hung up, nothing left to read
        }
    }
    return bytes;
}

}  // namespace zov::test
