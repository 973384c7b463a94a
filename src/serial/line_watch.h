// Turns what the event thread samples from a port into line-event bits. Kept apart from
// the system calls so that modem lines and error counters can be tried with made-up samples.
#pragma once

#include <cstdint>
#include <optional>

namespace zov {

// Modem-status lines as the watch sees them.
inline constexpr std::uint32_t kLineCts = 0x01;
inline constexpr std::uint32_t kLineDsr = 0x02;
inline constexpr std::uint32_t kLineRing = 0x04;
inline constexpr std::uint32_t kLineDcd = 0x08;

// The driver's running counters of line conditions.
struct TLineCounters {
    std::uint32_t Breaks = 0;
    std::uint32_t Frame = 0;
    std::uint32_t Overrun = 0;
    std::uint32_t Parity = 0;
    std::uint32_t BufferOverrun = 0;
    bool operator==(const TLineCounters&) const = default;
};

// One look at a port; an empty member is one that the device does not have.
struct TLineSample {
    std::optional<std::uint32_t> ModemLines;
    std::optional<TLineCounters> Counters;
};

// The error flags (CE_ values) that the counters gained from Before to After.
std::int32_t ErrorFlagsBetween(const TLineCounters& Before, const TLineCounters& After);

class TLineWatch {
  public:
    // Mask: the event bits that may be reported at all.
    explicit TLineWatch(std::uint32_t Mask);

    // The first sample sets the baseline and reports nothing.
    std::uint32_t Sample(const TLineSample& Now);

    // Whether the modem lines or counters have to be looked at periodically.
    bool NeedsSampling() const;

    // Whether the event thread should wait for input to become readable. False while the
    // last dispatch left bytes unread: the port stays readable and must not be re-reported
    // in a tight loop.
    bool WatchInput() const;

    // BytesWaiting: the input queue now. Reports received characters when there are more
    // than the last dispatch left unread, or when bytes still wait and Overdue (a pause
    // has passed since the last dispatch that reported them). The watch keeps this count
    // as what it has seen.
    std::uint32_t InputSeen(std::int32_t BytesWaiting, bool Overdue);

    // Taken: the bytes that a dispatch's reads took; After: the queue when it returned.
    // A dispatch that took nothing leaves as reported only bytes that the watch had seen
    // at its last look: bytes that came after it were never reported, whatever the
    // dispatch was for. The queue's sizes alone cannot tell what was taken: a handler that
    // read everything while as many new bytes came leaves the queue as it found it.
    void AfterDispatch(std::int32_t Taken, std::int32_t After);

  private:
    std::uint32_t FMask;
    bool FHaveBaseline = false;
    bool FModemAvailable = false;
    bool FCountersAvailable = false;
    std::uint32_t FLines = 0;
    TLineCounters FCounters;
    std::int32_t FLeftOver = 0;
    std::int32_t FSeen = 0;  // the queue at the last look
};

}  // namespace zov
