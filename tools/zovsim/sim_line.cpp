/*
 * Works out when each byte gets across a serial line, with the time passed in by the caller. Each
 * direction has a queue of bytes stamped with a due time and the moment its wire is next free;
 * sending appends behind that moment, collecting takes what is due from the front. That moment
 * only moves forward, so due times never decrease within a queue, and TakeDue and NextDue need to
 * look at the front alone.
 */
#include "zovsim/sim_line.h"

#include <algorithm>

namespace zov {

namespace {
constexpr int kBitsPerByte = 10;  // start bit, eight data bits, stop bit
}  // namespace

std::chrono::nanoseconds TSimLine::ByteTime(int Baud) {
    if (Baud <= 0) {
        return std::chrono::nanoseconds(0);
    }
    // At 9600 baud this is 10,000,000,000 ns / 9600 = 1,041,666 ns; the division drops the
    // fraction.
    return std::chrono::nanoseconds(std::chrono::seconds(kBitsPerByte)) / Baud;
}

TSimLine::TSimLine(int Baud, std::chrono::milliseconds Latency, TSteadyClock::time_point Start)
    : FByteTime(ByteTime(Baud)),
      FLatency(Latency),
      FStart(Start),
      FInboundFree(Start),
      FOutboundFree(Start) {}

void TSimLine::FromProgrammer(const std::uint8_t* Data, std::size_t Length,
                              TSteadyClock::time_point Now) {
    for (std::size_t i = 0; i < Length; ++i) {
        // Starts at Now or when the wire is free, whichever is later, so bytes handed over
        // together line up behind each other.
        FInboundFree = std::max(FInboundFree, Now) + FByteTime;
        FInbound.push_back({FInboundFree, Data[i]});
    }
}

std::vector<std::uint8_t> TSimLine::ArrivedAtDevice(TSteadyClock::time_point Now) {
    return TakeDue(FInbound, Now);
}

void TSimLine::FromDevice(const std::vector<std::uint8_t>& Bytes, TSteadyClock::time_point At) {
    for (const std::uint8_t byte : Bytes) {
        FOutboundFree = std::max(FOutboundFree, At) + FByteTime;
        FOutbound.push_back({NextLump(FOutboundFree), byte});
    }
}

std::vector<std::uint8_t> TSimLine::DeliveredToProgrammer(TSteadyClock::time_point Now) {
    return TakeDue(FOutbound, Now);
}

std::optional<TSimLine::TSteadyClock::time_point> TSimLine::NextDue() const {
    std::optional<TSteadyClock::time_point> next;
    for (const auto* queue : {&FInbound, &FOutbound}) {
        if (!queue->empty() && (!next || queue->front().Due < *next)) {
            next = queue->front().Due;
        }
    }
    return next;
}

std::vector<std::uint8_t> TSimLine::TakeDue(std::deque<TTimedByte>& Queue,
                                            TSteadyClock::time_point Now) {
    std::vector<std::uint8_t> due;
    while (!Queue.empty() && Queue.front().Due <= Now) {
        due.push_back(Queue.front().Byte);
        Queue.pop_front();
    }
    return due;
}

TSimLine::TSteadyClock::time_point TSimLine::NextLump(TSteadyClock::time_point At) const {
    if (FLatency.count() <= 0 || At <= FStart) {
        return At;
    }
    const auto since = At - FStart;
    // Rounds up to a whole lump: with 16 ms latency, 17 ms gives (33 ms - 1 ns) / 16 ms = 2, so 32
    // ms, while exactly 16 ms gives 1 and stays where it is.
    const auto lumps = (since + FLatency - std::chrono::nanoseconds(1)) / FLatency;
    return FStart + lumps * FLatency;
}

}  // namespace zov
