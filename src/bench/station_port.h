// One port of the production station: device after device until the operator stops it.
// After a run it waits until the device has gone, then until a device answers, and
// programs that one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/clock.h"
#include "bench/run_events.h"

namespace zov {

enum class TPresence {
    Answered,        // a device's running firmware answered the version request
    LoaderAnswered,  // a device's loader answered the probe (a board a run left in it)
    Silent,          // the port opened and nothing answered
    NoPort,          // the port's device node is not there (a USB adapter unplugged)
    Refused,         // the port is there and would not open (held by another program, ...)
};

// One calm look at a port: open it, ask who is there, close it.
class TDevicePresence {
  public:
    virtual ~TDevicePresence() = default;
    virtual TPresence Probe() = 0;
    // Why the port would not open, after Refused.
    virtual std::string Refusal() const = 0;
    // The port's node is there, seen without opening it (an open would flush what a run
    // left queued on it).
    virtual bool NodeThere() const { return true; }
    // On: the port may stay open from one probe to the next (fewer opens while probing
    // often); off: closed now, so that a run can open it.
    virtual void Hold(bool) {}
};

// Where a station takes the start of each board from, instead of a probe: a line on
// standard input (Enter, or a barcode scanner's line), which is the board's id.
class TStartTrigger {
  public:
    virtual ~TStartTrigger() = default;
    // The next line for Port, or nullopt once Stop is set or no line can come any more.
    virtual std::optional<std::string> WaitForStart(const std::string& Port,
                                                    const std::atomic<bool>& Stop) = 0;
    // Stop has been set: every WaitForStart looks at it again.
    virtual void Wake() = 0;
};

struct TStationPace {
    // While a port waits for a device.
    std::uint32_t ProbeEveryMs = 250;
    // While a programmed device is still on: a swap at the cable must be seen before the
    // next board answers (half a second on a quick fixture).
    std::uint32_t RemovalProbeEveryMs = 100;
    // Probes in a row without an answer after which the device has gone.
    int GoneAfterMisses = 3;
    // After a run, before the first probe opens the port: the device reads the run's last
    // frame meanwhile. Short, so that with three misses a removal is seen about 400 ms
    // after the run, before a board swapped in half a second answers.
    std::uint32_t SettleMs = 100;
    // How soon a stop is seen while waiting, when nothing wakes the wait.
    std::uint32_t StopCheckMs = 100;
    // Failed runs in a row after which the port stops (0: never).
    int StopAfterFailures = 0;
};

// How a station counts a run's ending: one rule for every view and the totals.
struct TStationCounts {
    int Programmed = 0;
    int Failed = 0;  // every other end of a run, an interrupted one too
    int FailedInARow = 0;

    void Count(TRunOutcome Outcome);
    int Boards() const { return Programmed + Failed; }
    // Whole percent programmed; nullopt before the first board.
    std::optional<int> YieldPercent() const;
};

// What a station shows while it waits, as the Text of a Waiting event.
inline constexpr const char* kWaitingForPortText = "waiting for the port";
inline constexpr const char* kWaitingForDeviceText = "waiting for a device";
inline constexpr const char* kWaitingForRemovalText = "waiting for the device to be removed";
inline constexpr const char* kWaitingForRefusedPortText = "waiting: the port would not open: ";
// The port answered before and is silent now: a board is on with no answer, or none is.
inline constexpr const char* kNoAnswerText = "no answer";
inline constexpr const char* kWaitingForStartText = "waiting for the start (Enter or a scan)";
inline constexpr const char* kStoppedAfterFailuresText = "stopped: failed runs in a row: ";

// How a station's run on one board ended.
struct TBoardRun {
    TRunOutcome Outcome = TRunOutcome::Failed;
    // The run stopped after the board's loader answered and before every record was
    // acknowledged: the board stays in its loader until it is restarted.
    bool LeftInLoader = false;
};

class TStationPort {
  public:
    // Programs the device numbered Device (from 1), whose id is BoardId (the start line;
    // empty without a trigger), and says how its run ended.
    using TRunDevice = std::function<TBoardRun(int Device, const std::string& BoardId)>;

    // Trigger: each board starts on its line rather than when it answers a probe.
    // NoMoreWake: woken once NoMore is set, so that a wait sleeps whole rather than in
    // steps of StopCheckMs (fewer wake-ups while idle).
    TStationPort(std::string Port, TDevicePresence& Presence, TRunDevice RunDevice,
                 TRunEvents& Events, TClock& Clock, TStationPace Pace = {},
                 TStartTrigger* Trigger = nullptr, TWakeup* NoMoreWake = nullptr);

    // Device after device until Stop, or until NoMore is set between two devices; a run
    // in progress is stopped by Stop itself.
    void Run(const std::atomic<bool>& Stop, const std::atomic<bool>& NoMore);
    void Run(const std::atomic<bool>& Stop) { Run(Stop, Stop); }

    TStationCounts Counts() const;
    const std::string& Port() const { return FPort; }

  private:
    // False when stopped first.
    bool WaitForDevice(const std::atomic<bool>& Stop);
    // After Run: a board that a run left in its loader does not answer from its running
    // firmware again, so such an answer is another board.
    bool WaitUntilGone(const std::atomic<bool>& Stop, const TBoardRun& Run);
    // Sleeps until Every ms after From; false when stopped meanwhile.
    bool Pause(const std::atomic<bool>& Stop, std::uint32_t From, std::uint32_t Every);
    void ReportWaiting(const std::string& Text);

    const std::string FPort;
    TDevicePresence& FPresence;
    const TRunDevice FRunDevice;
    TRunEvents& FEvents;
    TClock& FClock;
    const TStationPace FPace;
    TStartTrigger* const FTrigger;
    TWakeup* const FNoMoreWake;

    int FDevice = 0;
    bool FSeen = false;    // a device has answered on this port
    std::string FWaiting;  // what the last Waiting event said
    mutable std::mutex FCountsLock;
    TStationCounts FCounts;
};

}  // namespace zov
