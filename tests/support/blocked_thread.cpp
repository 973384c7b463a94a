#include "support/blocked_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace zov::test {

namespace {

// The number of the system call that thread Tid is inside, or -1 while it runs.
long SyscallOf(pid_t Tid) {
    std::ifstream In("/proc/self/task/" + std::to_string(Tid) + "/syscall");
    long Number = -1;
    if (!(In >> Number)) {
        return -1;  // "running" has no number
    }
    return Number;
}

bool InPoll(long Number) {
#ifdef SYS_poll
    if (Number == SYS_poll) {
        return true;
    }
#endif
    return Number == SYS_ppoll;
}

bool InFutex(long Number) {
#ifdef SYS_futex_time64
    if (Number == SYS_futex_time64) {
        return true;
    }
#endif
    return Number == SYS_futex;
}

bool WaitUntilIn(const std::atomic<pid_t>& Tid, const std::function<bool(long)>& Matches,
                 std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (Tid.load() != 0 && Matches(SyscallOf(Tid.load()))) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

pid_t ThisThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool WaitUntilInPoll(const std::atomic<pid_t>& Tid, std::chrono::milliseconds Limit) {
    return WaitUntilIn(Tid, InPoll, Limit);
}

bool WaitUntilInFutex(const std::atomic<pid_t>& Tid, std::chrono::milliseconds Limit) {
    return WaitUntilIn(Tid, InFutex, Limit);
}

}  // namespace zov::test
