#include "support/blocked_thread.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace zov::test {

namespace {

using namespace std::chrono_literals;

// The system call that thread Tid is inside, as /proc shows it; nullopt while it runs.
std::optional<long> CallOf(pid_t Tid) {
    std::ifstream In("/proc/self/task/" + std::to_string(Tid) + "/syscall");
    long Number = -1;
    if (!(In >> Number)) {
        return std::nullopt;  // "running" has no number
    }
    return Number;
}

// The number /proc shows for a thread of ours that waits in poll(): under QEMU's user
// mode it is the host's call (x86-64 ppoll for an arm64 program), not this program's.
// Taken from a thread that waits on a pipe; the same number three reads in a row, so that
// a call the emulator makes on the way in is not taken for it.
long PollCallSeen() {
    int Pipe[2];
    if (::pipe(Pipe) != 0) {
        return -1;
    }
    std::atomic<pid_t> Tid = 0;
    std::thread Waiter([&] {
        Tid = ThisThreadId();
        pollfd Fd{Pipe[0], POLLIN, 0};
        ::poll(&Fd, 1, -1);
    });
    long Seen = -1;
    std::optional<long> Last;
    int Same = 0;
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Same < 3 && std::chrono::steady_clock::now() < Deadline) {
        const std::optional<long> Now = Tid.load() != 0 ? CallOf(Tid.load()) : std::nullopt;
        Same = Now && Now == Last ? Same + 1 : 1;
        Last = Now;
        std::this_thread::sleep_for(2ms);
    }
    if (Same >= 3 && Last) {
        Seen = *Last;
    }
    const char Wake = 0;
    (void)!::write(Pipe[1], &Wake, 1);
    Waiter.join();
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    return Seen;
}

bool InPoll(pid_t Tid) {
    static const long PollSeen = PollCallSeen();
    const std::optional<long> Number = CallOf(Tid);
    if (!Number) {
        return false;
    }
#ifdef SYS_poll
    if (*Number == SYS_poll) {
        return true;
    }
#endif
    return *Number == SYS_ppoll || *Number == PollSeen;
}

}  // namespace

pid_t ThisThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool WaitUntilInPoll(const std::atomic<pid_t>& Tid, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (Tid.load() != 0 && InPoll(Tid.load())) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace zov::test
