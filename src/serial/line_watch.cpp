#include "serial/line_watch.h"

#include <algorithm>

#include "serial/comm_types.h"

namespace zov {

std::int32_t ErrorFlagsBetween(const TLineCounters& Before, const TLineCounters& After) {
    std::int32_t flags = 0;
    if (After.BufferOverrun != Before.BufferOverrun) {
        flags |= kCeRxOver;
    }
    if (After.Overrun != Before.Overrun) {
        flags |= kCeOverrun;
    }
    if (After.Parity != Before.Parity) {
        flags |= kCeRxParity;
    }
    if (After.Frame != Before.Frame) {
        flags |= kCeFrame;
    }
    if (After.Breaks != Before.Breaks) {
        flags |= kCeBreak;
    }
    return flags;
}

TLineWatch::TLineWatch(std::uint32_t Mask) : FMask(Mask) {}

std::uint32_t TLineWatch::Sample(const TLineSample& Now) {
    std::uint32_t events = 0;
    if (!FHaveBaseline) {
        FHaveBaseline = true;
        FModemAvailable = Now.ModemLines.has_value();
        FCountersAvailable = Now.Counters.has_value();
        FLines = Now.ModemLines.value_or(0);
        FCounters = Now.Counters.value_or(TLineCounters{});
        return 0;
    }
    if (FModemAvailable && Now.ModemLines) {
        const std::uint32_t changed = FLines ^ *Now.ModemLines;
        if (changed & kLineCts) {
            events |= kEvCts;
        }
        if (changed & kLineDsr) {
            events |= kEvDsr;
        }
        if (changed & kLineDcd) {
            events |= kEvRlsd;
        }
        // A ring is reported once per ring, when the indicator comes on.
        if ((changed & kLineRing) && (*Now.ModemLines & kLineRing)) {
            events |= kEvRing;
        }
        FLines = *Now.ModemLines;
    }
    if (FCountersAvailable && Now.Counters) {
        const TLineCounters& counters = *Now.Counters;
        if (counters.Breaks != FCounters.Breaks) {
            events |= kEvBreak;
        }
        if ((ErrorFlagsBetween(FCounters, counters) & ~kCeBreak) != 0) {
            events |= kEvErr;
        }
        FCounters = counters;
    }
    return events & FMask;
}

bool TLineWatch::NeedsSampling() const {
    constexpr std::uint32_t kModemEvents = kEvCts | kEvDsr | kEvRlsd | kEvRing;
    constexpr std::uint32_t kCounterEvents = kEvBreak | kEvErr;
    return (FModemAvailable && (FMask & kModemEvents)) ||
           (FCountersAvailable && (FMask & kCounterEvents));
}

bool TLineWatch::WatchInput() const {
    return (FMask & kEvRxChar) != 0 && FLeftOver == 0;
}

std::uint32_t TLineWatch::InputSeen(std::int32_t BytesWaiting, bool Overdue) {
    if ((FMask & kEvRxChar) == 0) {
        return 0;
    }
    FSeen = std::max(BytesWaiting, 0);
    if (FSeen > FLeftOver || (Overdue && FSeen > 0)) {
        return kEvRxChar;
    }
    // Someone read part of what was left: watch from the smaller queue on.
    FLeftOver = FSeen;
    return 0;
}

void TLineWatch::AfterDispatch(std::int32_t Taken, std::int32_t After) {
    // A handler that takes bytes gets what is left (or came meanwhile) at once; one that
    // took nothing is told again only of what is new since the last look.
    FLeftOver = Taken > 0 ? 0 : std::clamp(After, 0, FSeen);
}

}  // namespace zov
