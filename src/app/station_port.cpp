#include "app/station_port.h"

#include <algorithm>

namespace zov {

TStationPort::TStationPort(std::string Port, TDevicePresence& Presence, TRunDevice RunDevice,
                           TRunEvents& Events, TClock& Clock, TStationPace Pace)
    : FPort(std::move(Port)),
      FPresence(Presence),
      FRunDevice(std::move(RunDevice)),
      FEvents(Events),
      FClock(Clock),
      FPace(Pace) {}

void TStationPort::Run(const std::atomic<bool>& Stop) {
    while (WaitForDevice(Stop)) {
        FWaiting.clear();
        const TRunOutcome outcome = FRunDevice(++FDevice);
        {
            std::lock_guard lock(FCountsLock);
            (outcome == TRunOutcome::Programmed ? FCounts.Programmed : FCounts.Failed) += 1;
        }
        if (Stop || !WaitUntilGone(Stop)) {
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
        if (presence == TPresence::Answered) {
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
                ReportWaiting(kWaitingForDeviceText);
                break;
        }
        if (!Pause(Stop, probed)) {
            break;
        }
    }
    return false;
}

bool TStationPort::WaitUntilGone(const std::atomic<bool>& Stop) {
    ReportWaiting(kWaitingForRemovalText);
    std::uint32_t lastAnswer = FClock.TickCount();
    // The device may not have read the run's last frame yet, and opening the port
    // flushes what is still queued on it (a pseudo-terminal's queue, not a real line's,
    // whose write waits until the bytes have left): the first look waits a probe's time.
    if (!Pause(Stop, lastAnswer)) {
        return false;
    }
    while (!Stop) {
        const std::uint32_t probed = FClock.TickCount();
        switch (FPresence.Probe()) {
            case TPresence::NoPort:
                return !Stop;
            case TPresence::Answered:
                lastAnswer = FClock.TickCount();
                break;
            case TPresence::Silent:
            case TPresence::Refused:
                if (FClock.TickCount() - lastAnswer >= FPace.GoneAfterMs) {
                    return !Stop;
                }
                break;
        }
        if (!Pause(Stop, probed)) {
            break;
        }
    }
    return false;
}

bool TStationPort::Pause(const std::atomic<bool>& Stop, std::uint32_t From) {
    // Unsigned differences: right across the wrap of the tick count.
    for (std::uint32_t passed = FClock.TickCount() - From; passed < FPace.ProbeEveryMs;
         passed = FClock.TickCount() - From) {
        if (Stop) {
            return false;
        }
        FClock.Sleep(std::min(FPace.StopCheckMs, FPace.ProbeEveryMs - passed));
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
    // The device that the wait is about: the one to be removed, or the next.
    event.Device = Text == kWaitingForRemovalText ? FDevice : FDevice + 1;
    event.Text = Text;
    FEvents.Report(event);
}

}  // namespace zov
