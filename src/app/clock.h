// The worker's clock: injected so that tests can run the 20 s pacing in no time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zov {

// Ends a sleep early: set once, from any thread, for good.
class TWakeup {
  public:
    void Wake();
    bool Woken();
    // Waits up to Milliseconds, or until Wake.
    void WaitFor(std::uint32_t Milliseconds);

  private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FWoken = false;
};

class TClock {
  public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary start, wrapping after 2^32 ms.
    virtual std::uint32_t TickCount() = 0;
    virtual void Sleep(std::uint32_t Milliseconds) = 0;
    // Sleep, cut short by Wake. A clock of its own time (a test's) just sleeps.
    virtual void SleepUnlessWoken(std::uint32_t Milliseconds, TWakeup&) { Sleep(Milliseconds); }
};

class TSystemClock final : public TClock {
  public:
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t Milliseconds) override;
    void SleepUnlessWoken(std::uint32_t Milliseconds, TWakeup& Wake) override;
};

}  // namespace zov
