#include "bench/station_port.h"

#include <algorithm>

namespace zov {

void TStationCounts::Count(TRunOutcome Outcome) {
    if (Outcome == TRunOutcome::Programmed) {
        ++Programmed;
        FailedInARow = 0;
    } else {
        ++Failed;
        ++FailedInARow;
    }
}

std::optional<int> TStationCounts::YieldPercent() const {
    if (Boards() == 0) {
        return std::nullopt;
    }
    return Programmed * 100 / Boards();
}

TStationPort::TStationPort(std::string Port, TDevicePresence& Presence, TRunDevice RunDevice,
                           TRunEvents& Events, TClock& Clock, TStationPace Pace,
                           TStartTrigger* Trigger, TWakeup* NoMoreWake)
    : FPort(std::move(Port)),
      FPresence(Presence),
      FRunDevice(std::move(RunDevice)),
      FEvents(Events),
      FClock(Clock),
      FPace(Pace),
      FTrigger(Trigger),
      FNoMoreWake(NoMoreWake) {}

void TStationPort::Run(const std::atomic<bool>& Stop, const std::atomic<bool>& NoMore) {
    while (!NoMore) {
        std::string boardId;
        if (FTrigger) {
            ReportWaiting(kWaitingForStartText);
            const auto line = FTrigger->WaitForStart(FPort, NoMore);
            if (!line || Stop || NoMore) {
                break;
            }
            boardId = *line;
        } else if (!WaitForDevice(NoMore)) {
            break;
        }
        FWaiting.clear();
        const TBoardRun run = FRunDevice(++FDevice, boardId);
        int inARow = 0;
        {
            std::lock_guard lock(FCountsLock);
            FCounts.Count(run.Outcome);
            inARow = FCounts.FailedInARow;
        }
        if (FPace.StopAfterFailures > 0 && inARow >= FPace.StopAfterFailures) {
            ReportWaiting(kStoppedAfterFailuresText + std::to_string(inARow));
            break;
        }
        if (Stop || NoMore || (!FTrigger && !WaitUntilGone(NoMore, run))) {
            break;
        }
    }
}

TStationCounts TStationPort::Counts() const {
    std::lock_guard lock(FCountsLock);
    return FCounts;
}

bool TStationPort::WaitForDevice(const std::atomic<bool>& Stop) {
    while (!Stop) {
        const std::uint32_t probed = FClock.TickCount();
        const TPresence presence = FPresence.Probe();
        if (presence == TPresence::Answered || presence == TPresence::LoaderAnswered) {
            FSeen = true;
            return !Stop;
        }
        switch (presence) {
            case TPresence::NoPort:
                ReportWaiting(kWaitingForPortText);
                break;
            case TPresence::Refused:
                ReportWaiting(kWaitingForRefusedPortText + FPresence.Refusal());
                break;
            default:
                // Silent once a board was seen: one may be on that does not answer.
                ReportWaiting(FSeen ? kNoAnswerText : kWaitingForDeviceText);
                break;
        }
        if (!Pause(Stop, probed, FPace.ProbeEveryMs)) {
            break;
        }
    }
    return false;
}

bool TStationPort::WaitUntilGone(const std::atomic<bool>& Stop, const TBoardRun& Run) {
    // A run that ended because its port vanished (the adapter pulled): gone at once.
    if (!FPresence.NodeThere()) {
        return !Stop;
    }
    ReportWaiting(kWaitingForRemovalText);
    // The device may not have read the run's last frame yet, and opening the port
    // flushes what is still queued on it (a pseudo-terminal's queue, not a real line's,
    // whose write waits until the bytes have left): the first look waits a moment.
    if (!Pause(Stop, FClock.TickCount(), FPace.SettleMs)) {
        return false;
    }
    FPresence.Hold(true);
    struct TRelease {
        TDevicePresence& Presence;
        ~TRelease() { Presence.Hold(false); }
    } release{FPresence};
    int misses = 0;
    while (!Stop) {
        const std::uint32_t probed = FClock.TickCount();
        switch (FPresence.Probe()) {
            case TPresence::NoPort:
                return !Stop;
            case TPresence::Answered:
                // A board that has had every record may run the image or stay in its
                // loader: either answer is that board. One that a run left in its loader
                // mid-way stays there until it is restarted, so its firmware answering
                // means another board was put on (one pulled mid-run and swapped before
                // the run gave up), or this one restarted: in both it is not programmed.
                if (Run.LeftInLoader) {
                    return !Stop;
                }
                misses = 0;
                break;
            case TPresence::LoaderAnswered:
                misses = 0;
                break;
            case TPresence::Silent:
            case TPresence::Refused:
                if (++misses >= FPace.GoneAfterMisses) {
                    return !Stop;
                }
                break;
        }
        if (!Pause(Stop, probed, FPace.RemovalProbeEveryMs)) {
            break;
        }
    }
    return false;
}

bool TStationPort::Pause(const std::atomic<bool>& Stop, std::uint32_t From, std::uint32_t Every) {
    // Unsigned differences: right across the wrap of the tick count.
    for (std::uint32_t passed = FClock.TickCount() - From; passed < Every;
         passed = FClock.TickCount() - From) {
        if (Stop) {
            return false;
        }
        if (FNoMoreWake) {
            FClock.SleepUnlessWoken(Every - passed, *FNoMoreWake);
        } else {
            FClock.Sleep(std::min(FPace.StopCheckMs, Every - passed));
        }
    }
    return !Stop;
}

void TStationPort::ReportWaiting(const std::string& Text) {
    if (FWaiting == Text) {
        return;
    }
    FWaiting = Text;
    TRunEvent event;
    event.Kind = TRunEvent::TKind::Waiting;
    event.Port = FPort;
    // The device that the wait is about: the one to be removed or that stopped the
    // port, or the next.
    const bool aboutLast =
        Text == kWaitingForRemovalText || Text.rfind(kStoppedAfterFailuresText, 0) == 0;
    event.Device = aboutLast ? FDevice : FDevice + 1;
    event.Text = Text;
    FEvents.Report(event);
}

}  // namespace zov
