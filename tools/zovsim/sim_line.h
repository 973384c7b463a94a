// The serial line between the programmer's port and the device, as time. A pseudo-
// terminal passes bytes at once; a real line takes ten bit times per byte (8N1) in each
// direction, and a USB adapter hands the device's bytes to the computer in lumps. The
// programmer's write still returns at once: its bytes wait on our side, as they wait in
// an adapter's buffer. Pure logic: the caller says what time it is.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace zov {

class TSimLine {
  public:
    using TSteadyClock = std::chrono::steady_clock;

    // Baud 0: no line time. Latency 0: every byte is handed over as soon as it is in.
    // The adapter's lumps go out at Start + k * Latency.
    TSimLine(int Baud, std::chrono::milliseconds Latency, TSteadyClock::time_point Start);

    // Bytes the programmer wrote, taken from the port at Now.
    void FromProgrammer(const std::uint8_t* Data, std::size_t Length, TSteadyClock::time_point Now);
    // Bytes whose last bit has reached the device by Now, in order.
    std::vector<std::uint8_t> ArrivedAtDevice(TSteadyClock::time_point Now);

    // Bytes the device sends, starting no earlier than At (behind what it sends already).
    void FromDevice(const std::vector<std::uint8_t>& Bytes, TSteadyClock::time_point At);
    // Bytes that have reached the programmer's port by Now, in order.
    std::vector<std::uint8_t> DeliveredToProgrammer(TSteadyClock::time_point Now);

    // When the next byte arrives or is delivered; nullopt when nothing is under way.
    std::optional<TSteadyClock::time_point> NextDue() const;

    // One byte's time on the line: ten bits.
    static std::chrono::nanoseconds ByteTime(int Baud);

  private:
    struct TTimedByte {
        TSteadyClock::time_point Due;
        std::uint8_t Byte;
    };
    static std::vector<std::uint8_t> TakeDue(std::deque<TTimedByte>& Queue,
                                             TSteadyClock::time_point Now);
    TSteadyClock::time_point NextLump(TSteadyClock::time_point At) const;

    std::chrono::nanoseconds FByteTime;
    std::chrono::milliseconds FLatency;
    TSteadyClock::time_point FStart;
    // When each direction's wire is free again.
    TSteadyClock::time_point FInboundFree;
    TSteadyClock::time_point FOutboundFree;
    std::deque<TTimedByte> FInbound;
    std::deque<TTimedByte> FOutbound;
};

}  // namespace zov
