// One port of the production station: device after device until the operator stops it.
// After a run it waits until the device has gone, then until a device answers, and
// programs that one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "app/clock.h"
#include "app/run_events.h"

namespace zov {

enum class TPresence {
    Answered,  // a device answered the identification request
    Silent,    // the port opened and nothing answered
    NoPort,    // the port's device node is not there (a USB adapter unplugged)
    Refused,   // the port is there and would not open (held by another program, ...)
};

// One calm look at a port: open it, ask who is there, close it.
class TDevicePresence {
  public:
    virtual ~TDevicePresence() = default;
    virtual TPresence Probe() = 0;
    // Why the port would not open, after Refused.
    virtual std::string Refusal() const = 0;
};

struct TStationPace {
    std::uint32_t ProbeEveryMs = 1000;
    // A device that has not answered for this long has gone.
    std::uint32_t GoneAfterMs = 3000;
    // How soon a stop is seen while waiting.
    std::uint32_t StopCheckMs = 100;
};

struct TStationCounts {
    int Programmed = 0;
    int Failed = 0;  // every other end of a run, an interrupted one too
};

// What a station shows while it waits, as the Text of a Waiting event.
inline constexpr const char* kWaitingForPortText = "waiting for the port";
inline constexpr const char* kWaitingForDeviceText = "waiting for a device";
inline constexpr const char* kWaitingForRemovalText = "waiting for the device to be removed";
inline constexpr const char* kWaitingForRefusedPortText = "waiting: the port would not open: ";

class TStationPort {
  public:
    // Programs the device numbered Device (from 1) and returns how its run ended.
    using TRunDevice = std::function<TRunOutcome(int Device)>;

    TStationPort(std::string Port, TDevicePresence& Presence, TRunDevice RunDevice,
                 TRunEvents& Events, TClock& Clock, TStationPace Pace = {});

    // Device after device until Stop; a run in progress is stopped by Stop itself.
    void Run(const std::atomic<bool>& Stop);

    TStationCounts Counts() const;
    const std::string& Port() const { return FPort; }

  private:
    // False when stopped first.
    bool WaitForDevice(const std::atomic<bool>& Stop);
    bool WaitUntilGone(const std::atomic<bool>& Stop);
    // Sleeps until the next probe is due; false when stopped meanwhile.
    bool Pause(const std::atomic<bool>& Stop, std::uint32_t From);
    void ReportWaiting(const std::string& Text);

    const std::string FPort;
    TDevicePresence& FPresence;
    const TRunDevice FRunDevice;
    TRunEvents& FEvents;
    TClock& FClock;
    const TStationPace FPace;

    int FDevice = 0;       // the last device's number
    std::string FWaiting;  // what the last Waiting event said
    mutable std::mutex FCountsLock;
    TStationCounts FCounts;
};

}  // namespace zov
