/*
 * Steady-clock time and sleeping for the worker, with a latch that another thread sets to cut a
 * sleep short.
 */
#include "app/clock.h"

#include <chrono>
#include <thread>

namespace zov {

std::uint32_t TSystemClock::TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so elapsed time needs an unsigned difference: from
    // 4294967290 to 5 is 11 ms.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void TSystemClock::Sleep(std::uint32_t Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void TSystemClock::SleepUnlessWoken(std::uint32_t Milliseconds, TWakeup& Wake) {
    Wake.WaitFor(Milliseconds);
}

void TWakeup::Wake() {
    {
        std::lock_guard lock(FLock);
        FWoken = true;
    }
    FChanged.notify_all();
}

bool TWakeup::Woken() {
    std::lock_guard lock(FLock);
    return FWoken;
}

void TWakeup::WaitFor(std::uint32_t Milliseconds) {
    std::unique_lock lock(FLock);
    // The predicate ignores spurious wake-ups and ends the wait at once if Wake came first.
    FChanged.wait_for(lock, std::chrono::milliseconds(Milliseconds), [this] { return FWoken; });
}

}  // namespace zov
