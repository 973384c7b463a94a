/*
 * Ticks come from the steady clock, so changing the system time does not disturb an interval.
 */
#include "app/clock.h"

#include <chrono>
#include <thread>

namespace zov {

std::uint32_t TSystemClock::TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits; unsigned differences survive the wrap: 5 - 0xFFFFFFFB is 10.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void TSystemClock::Sleep(std::uint32_t Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

}  // namespace zov
