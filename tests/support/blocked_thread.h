// Tells when another thread of the test waits in poll, so that a test can act on a blocked
// transfer at that moment instead of guessing a delay (Linux: /proc/self/task).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>

namespace zov::test {

// The calling thread's id, for WaitUntilInPoll.
pid_t ThisThreadId();

// Waits up to Limit until thread Tid (0: not started yet) is inside poll or ppoll.
bool WaitUntilInPoll(const std::atomic<pid_t>& Tid, std::chrono::milliseconds Limit);

}  // namespace zov::test
