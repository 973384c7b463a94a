// The worker's clock: injected so that tests can run the 20 s pacing in no time.
#pragma once

#include <cstdint>

namespace zov {

class TClock {
  public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary start, wrapping after 2^32 ms.
    virtual std::uint32_t TickCount() = 0;
    virtual void Sleep(std::uint32_t Milliseconds) = 0;
};

class TSystemClock final : public TClock {
  public:
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t Milliseconds) override;
};

}  // namespace zov
