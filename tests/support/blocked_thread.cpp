/*
 * Reads the system call a thread is blocked in from /proc and repeats this every millisecond until
 * it is a poll or the limit passes.
 */
#include "support/blocked_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace zov::test {

namespace {

bool InPoll(pid_t Tid) {
    std::ifstream In("/proc/self/task/" + std::to_string(Tid) + "/syscall");
    long Number = -1;
    if (!(In >> Number)) {
        return false;  // "running" has no number
    }
#ifdef SYS_poll
    // Some architectures have no plain poll system call, only ppoll.
    if (Number == SYS_poll) {
        return true;
    }
#endif
    return Number == SYS_ppoll;
}

}  // namespace

pid_t ThisThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool WaitUntilInPoll(const std::atomic<pid_t>& Tid, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Deadline) {
        // Tid is loaded anew each round, since it stays 0 until the other thread has stored its
        // id.
        if (Tid.load() != 0 && InPoll(Tid.load())) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace zov::test
