#include "support/blocked_thread.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zov::test {

namespace {

using namespace std::chrono_literals;

// The system call that thread Tid is inside, as /proc shows it; nullopt while it runs.
std::optional<long> CallOf(pid_t Tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(Tid) + "/syscall");
    long number = -1;
    if (!(in >> number)) {
        return std::nullopt;  // "running" has no number
    }
    return number;
}

// The number /proc shows for a thread of ours that waits in Wait until Wake: under QEMU's
// user mode it is the host's call (x86-64 ppoll for an arm64 program), not this program's.
// The same number three reads in a row, so that a call the emulator makes on the way in is
// not taken for it.
long CallSeen(const std::function<void()>& Wait, const std::function<void()>& Wake) {
    std::atomic<pid_t> tid = 0;
    std::thread waiter([&] {
        tid = ThisThreadId();
        Wait();
    });
    long seen = -1;
    std::optional<long> last;
    int same = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (same < 3 && std::chrono::steady_clock::now() < deadline) {
        const std::optional<long> now = tid.load() != 0 ? CallOf(tid.load()) : std::nullopt;
        same = now && now == last ? same + 1 : 1;
        last = now;
        std::this_thread::sleep_for(2ms);
    }
    if (same >= 3 && last) {
        seen = *last;
    }
    Wake();
    waiter.join();
    return seen;
}

long PollCallSeen() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return -1;
    }
    const long seen = CallSeen(
        [&] {
            pollfd fd{pipeEnds[0], POLLIN, 0};
            ::poll(&fd, 1, -1);
        },
        [&] {
            const char wake = 0;
            (void)!::write(pipeEnds[1], &wake, 1);
        });
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return seen;
}

long FutexCallSeen() {
    std::mutex lock;
    std::condition_variable changed;
    bool woken = false;
    return CallSeen(
        [&] {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return woken; });
        },
        [&] {
            {
                const std::lock_guard<std::mutex> held(lock);
                woken = true;
            }
            changed.notify_one();
        });
}

bool InPoll(long Number) {
    static const long pollSeen = PollCallSeen();
#ifdef SYS_poll
    if (Number == SYS_poll) {
        return true;
    }
#endif
    return Number == SYS_ppoll || Number == pollSeen;
}

bool InFutex(long Number) {
    static const long futexSeen = FutexCallSeen();
#ifdef SYS_futex_time64
    if (Number == SYS_futex_time64) {
        return true;
    }
#endif
    return Number == SYS_futex || Number == futexSeen;
}

bool WaitUntilIn(const std::atomic<pid_t>& Tid, const std::function<bool(long)>& Matches,
                 std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Tid.load() != 0) {
            const std::optional<long> number = CallOf(Tid.load());
            if (number && Matches(*number)) {
                return true;
            }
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
