// A clock that moves only when told to (or when the code under test sleeps).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "app/clock.h"

namespace zov::test {

class TFakeClock final : public TClock {
  public:
    explicit TFakeClock(std::uint32_t Start = 1'000'000) : FNow(Start) {}
    std::uint32_t TickCount() override { return FNow.load(); }
    // Sleeping advances the clock at once; a short real pause lets other threads run.
    void Sleep(std::uint32_t Milliseconds) override {
        FNow += Milliseconds;
        std::this_thread::sleep_for(std::chrono::microseconds(RealPauseMicros));
    }
    void Advance(std::uint32_t Milliseconds) { FNow += Milliseconds; }
    void Set(std::uint32_t Now) { FNow = Now; }

    int RealPauseMicros = 0;

  private:
    std::atomic<std::uint32_t> FNow;
};

}  // namespace zov::test
