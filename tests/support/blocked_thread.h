// Tells when another thread of the test waits in poll or sleeps on a lock or condition, so
// that a test can act on a blocked thread at that moment instead of guessing a delay
// (Linux: /proc/self/task).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>

namespace zov::test {

// The calling thread's id, for WaitUntilInPoll.
pid_t ThisThreadId();

// Waits up to Limit until thread Tid (0: not started yet) is inside poll or ppoll.
bool WaitUntilInPoll(const std::atomic<pid_t>& Tid, std::chrono::milliseconds Limit);

// Waits up to Limit until thread Tid (0: not started yet) sleeps in futex: on a mutex or a
// condition variable.
bool WaitUntilInFutex(const std::atomic<pid_t>& Tid, std::chrono::milliseconds Limit);

}  // namespace zov::test
