// The station's loop on one port, with a scripted port and the clock in the test's hand:
// when it probes, when a device counts as gone, what it runs and counts, and how it stops.
#include "app/station_port.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace zov {
namespace {

using P = TPresence;
using O = TRunOutcome;

// What happened, in order: "probe@T" (T: ms since the start), "run N", "wait N: text".
class TScript final : public TDevicePresence, public TRunEvents {
  public:
    TScript(test::TFakeClock& Clock, std::deque<P> Answers, std::deque<O> Outcomes)
        : FClock(Clock), FStart(Clock.TickCount()), FAnswers(Answers), FOutcomes(Outcomes) {}

    // The script has run out: the operator stops the station.
    P Probe() override {
        Log.push_back("probe@" + std::to_string(FClock.TickCount() - FStart));
        if (FAnswers.empty()) {
            Stop = true;
            return P::Silent;
        }
        const P answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
    }
    std::string Refusal() const override { return "busy"; }

    void Report(const TRunEvent& Event) override {
        EXPECT_EQ(Event.Kind, TRunEvent::TKind::Waiting);
        EXPECT_EQ(Event.Port, "ttyUSB0");
        Log.push_back("wait " + std::to_string(Event.Device) + ": " + Event.Text);
    }

    O RunDevice(int Device) {
        Log.push_back("run " + std::to_string(Device));
        FClock.Advance(30'000);  // a run takes its time
        if (FOutcomes.empty()) {
            Stop = true;  // SIGINT during the run: it ends as interrupted
            return O::Interrupted;
        }
        const O outcome = FOutcomes.front();
        FOutcomes.pop_front();
        return outcome;
    }

    std::atomic<bool> Stop{false};
    std::vector<std::string> Log;

  private:
    test::TFakeClock& FClock;
    const std::uint32_t FStart;
    std::deque<P> FAnswers;
    std::deque<O> FOutcomes;
};

struct TStationRun {
    std::vector<std::string> Log;
    TStationCounts Counts;
};

TStationRun RunStation(std::deque<P> Answers, std::deque<O> Outcomes,
                       std::uint32_t Start = 1'000'000) {
    test::TFakeClock clock(Start);
    TScript script(clock, std::move(Answers), std::move(Outcomes));
    TStationPort port(
        "ttyUSB0", script, [&script](int Device) { return script.RunDevice(Device); }, script,
        clock);
    port.Run(script.Stop);
    return {script.Log, port.Counts()};
}

using TLog = std::vector<std::string>;

TEST(StationPort, WaitsForAnAnswerRunsAndWaitsUntilTheDeviceHasGone) {
    // Plugged in, then answering. After the run: still there, quiet for two probes, back
    // once, then quiet for good. Then the next device.
    const std::deque<P> answers = {P::NoPort, P::Silent, P::Answered, P::Answered, P::Answered,
                                   P::Silent, P::Silent, P::Answered, P::Silent,   P::Silent,
                                   P::Silent, P::Silent, P::Answered};
    const TStationRun run = RunStation(answers, {O::Programmed, O::Failed});
    const TLog expected = {
        "probe@0", "wait 1: waiting for the port", "probe@1000", "wait 1: waiting for a device",
        "probe@2000", "run 1", "wait 1: waiting for the device to be removed",
        // A second after the run, one probe a second; gone 3 s after the last answer.
        "probe@33000", "probe@34000", "probe@35000", "probe@36000", "probe@37000", "probe@38000",
        "probe@39000", "probe@40000",
        // The next device.
        "probe@40000", "wait 2: waiting for a device", "probe@41000", "run 2",
        "wait 2: waiting for the device to be removed", "probe@72000"};
    EXPECT_EQ(run.Log, expected);
    EXPECT_EQ(run.Counts.Programmed, 1);
    EXPECT_EQ(run.Counts.Failed, 1);
}

TEST(StationPort, AVanishedPortMeansTheDeviceHasGoneAtOnce) {
    const TStationRun run =
        RunStation({P::Answered, P::Answered, P::NoPort, P::NoPort, P::Answered},
                   {O::Programmed, O::Programmed});
    EXPECT_EQ(run.Log, (TLog{"probe@0", "run 1", "wait 1: waiting for the device to be removed",
                             "probe@31000", "probe@32000", "probe@32000",
                             "wait 2: waiting for the port", "probe@33000", "run 2",
                             "wait 2: waiting for the device to be removed", "probe@64000"}));
    EXPECT_EQ(run.Counts.Programmed, 2);
    EXPECT_EQ(run.Counts.Failed, 0);
}

TEST(StationPort, APortThatWillNotOpenIsSaidOnceAndStillWaitedFor) {
    const TStationRun run = RunStation({P::Refused, P::Refused, P::Answered}, {O::Programmed});
    EXPECT_EQ(run.Log, (TLog{"probe@0", "wait 1: waiting: the port would not open: busy",
                             "probe@1000", "probe@2000", "run 1",
                             "wait 1: waiting for the device to be removed", "probe@33000"}));
}

TEST(StationPort, AStopDuringARunEndsTheStationAndCountsThatDeviceAsFailed) {
    const TStationRun run = RunStation({P::Answered, P::NoPort, P::Answered}, {O::Programmed});
    EXPECT_EQ(run.Log, (TLog{"probe@0", "run 1", "wait 1: waiting for the device to be removed",
                             "probe@31000", "probe@31000", "run 2"}));
    EXPECT_EQ(run.Counts.Programmed, 1);
    EXPECT_EQ(run.Counts.Failed, 1);
}

// The pace holds across the wrap of the 32-bit millisecond clock.
TEST(StationPort, TheClockWrapDoesNotHurryNorStallTheProbes) {
    const TStationRun run = RunStation({P::Silent, P::Silent, P::Silent}, {}, 0xFFFF'FFFFu - 1'500);
    EXPECT_EQ(run.Log, (TLog{"probe@0", "wait 1: waiting for a device", "probe@1000", "probe@2000",
                             "probe@3000"}));
}

// A station stopped while it waits sees the stop within a tenth of a second.
TEST(StationPort, AStopWhileWaitingIsSeenAtOnce) {
    test::TFakeClock clock;
    std::atomic<bool> stop{false};
    int probes = 0;
    struct TStopping final : TDevicePresence {
        std::atomic<bool>& Stop;
        int& Probes;
        TStopping(std::atomic<bool>& S, int& N) : Stop(S), Probes(N) {}
        P Probe() override {
            ++Probes;
            return P::Silent;
        }
        std::string Refusal() const override { return {}; }
    } presence(stop, probes);
    struct TStopAfter final : TRunEvents {
        std::atomic<bool>& Stop;
        explicit TStopAfter(std::atomic<bool>& S) : Stop(S) {}
        void Report(const TRunEvent&) override { Stop = true; }
    } events(stop);
    TStationPort port(
        "ttyUSB0", presence, [](int) { return O::Programmed; }, events, clock);
    const std::uint32_t started = clock.TickCount();
    port.Run(stop);
    EXPECT_EQ(probes, 1);
    EXPECT_LE(clock.TickCount() - started, 100u);
}

}  // namespace
}  // namespace zov
