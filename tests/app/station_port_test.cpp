// The station's loop on one port, with a scripted port and the clock in the test's hand:
// when it probes, when a device counts as gone, what it runs and counts, and how it stops.
#include "bench/station_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

    bool NodeThere() const override { return !NodeGoneAfterRun; }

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

    TBoardRun RunDevice(int Device) {
        Log.push_back("run " + std::to_string(Device));
        FClock.Advance(30'000);  // a run takes its time
        if (FOutcomes.empty()) {
            Stop = true;  // SIGINT during the run: it ends as interrupted
            return {O::Interrupted, LeftInLoader};
        }
        const O outcome = FOutcomes.front();
        FOutcomes.pop_front();
        return {outcome, LeftInLoader};
    }

    // RunDevice as the station calls it.
    TStationPort::TRunDevice Runner() {
        return [this](int Device, const std::string&) { return RunDevice(Device); };
    }

    std::atomic<bool> Stop{false};
    std::vector<std::string> Log;
    bool NodeGoneAfterRun = false;
    bool LeftInLoader = false;  // by every failed run

  private:
    test::TFakeClock& FClock;
    const std::uint32_t FStart;
    std::deque<P> FAnswers;
    std::deque<O> FOutcomes;
};

struct TNoEvents final : TRunEvents {
    void Report(const TRunEvent&) override {}
};

struct TStationRun {
    std::vector<std::string> Log;
    TStationCounts Counts;
};

TStationRun RunStation(std::deque<P> Answers, std::deque<O> Outcomes,
                       std::uint32_t Start = 1'000'000, bool LeftInLoader = false) {
    test::TFakeClock clock(Start);
    TScript script(clock, std::move(Answers), std::move(Outcomes));
    script.LeftInLoader = LeftInLoader;
    TStationPort port("ttyUSB0", script, script.Runner(), script, clock);
    port.Run(script.Stop);
    return {script.Log, port.Counts()};
}

using TLog = std::vector<std::string>;

TEST(StationPort, WaitsForAnAnswerRunsAndWaitsUntilTheDeviceHasGone) {
    // Plugged in, then answering. After the run: still there, quiet for two probes, back
    // once, then quiet for three probes: gone. Then a port that stays silent, and the next
    // device.
    const std::deque<P> answers = {P::NoPort, P::Silent, P::Answered, P::Answered, P::Answered,
                                   P::Silent, P::Silent, P::Answered, P::Silent,   P::Silent,
                                   P::Silent, P::Silent, P::Answered};
    const TStationRun run = RunStation(answers, {O::Programmed, O::Failed});
    const TLog expected = {
        "probe@0", "wait 1: waiting for the port", "probe@250", "wait 1: waiting for a device",
        "probe@500", "run 1", "wait 1: waiting for the device to be removed",
        // 0.3 s after the run, one probe every 0.1 s; gone after three without an answer.
        "probe@30600", "probe@30700", "probe@30800", "probe@30900", "probe@31000", "probe@31100",
        "probe@31200", "probe@31300",
        // The next device: the port has answered before, so silence is "no answer".
        "probe@31300", "wait 2: no answer", "probe@31550", "run 2",
        "wait 2: waiting for the device to be removed", "probe@61650"};
    EXPECT_EQ(run.Log, expected);
    EXPECT_EQ(run.Counts.Programmed, 1);
    EXPECT_EQ(run.Counts.Failed, 1);
}

// Boards changed at the cable of an adapter that stays plugged: the next board answers
// half a second after the last one left, and is programmed.
TEST(StationPort, ABoardSwappedInHalfASecondLaterIsProgrammed) {
    // Run 1 ends at 30000 ms; the board leaves at once. Probes at 30100, 30200, 30300
    // miss: gone. The next board answers from 30300 ms on.
    const TStationRun run = RunStation({P::Answered, P::Silent, P::Silent, P::Silent, P::Answered},
                                       {O::Programmed, O::Programmed});
    EXPECT_EQ(run.Log, (TLog{"probe@0", "run 1", "wait 1: waiting for the device to be removed",
                             "probe@30100", "probe@30200", "probe@30300", "probe@30300", "run 2",
                             "wait 2: waiting for the device to be removed", "probe@60400"}));
    EXPECT_EQ(run.Counts.Programmed, 2);
}

// What the removal wait makes of each answer after a run, by how the run ended. A board
// that a failed run left in its loader stays there: its running firmware answering is
// another board (the pulled one swapped before the run gave up), programmed at once.
struct TAfterRunCase {
    const char* Name;
    O Outcome;
    bool LeftInLoader;
    std::deque<P> Answers;  // from the first probe after the run on
    TLog Expected;          // from the run on; the run ends at 30000 ms
};

void PrintTo(const TAfterRunCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StationPortAfterRun : public ::testing::TestWithParam<TAfterRunCase> {};

TEST_P(StationPortAfterRun, TellsTheBoardLeftOnFromTheNext) {
    const TAfterRunCase& c = GetParam();
    std::deque<P> answers = c.Answers;
    answers.push_front(P::Answered);  // the first board
    const TStationRun run = RunStation(answers, {c.Outcome}, 1'000'000, c.LeftInLoader);
    TLog expected = {"probe@0", "run 1", "wait 1: waiting for the device to be removed"};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    EXPECT_EQ(run.Log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StationPortAfterRun,
    ::testing::Values(
        TAfterRunCase{"FailedInTheLoaderThenFirmware",
                      O::Failed,
                      true,
                      {P::Answered, P::Answered},
                      {"probe@30100", "probe@30100", "run 2"}},
        TAfterRunCase{"FailedInTheLoaderWhichStillAnswersThenFirmware",
                      O::Failed,
                      true,
                      {P::LoaderAnswered, P::LoaderAnswered, P::Answered, P::Answered},
                      {"probe@30100", "probe@30200", "probe@30300", "probe@30300", "run 2"}},
        // Refused or declined before the loader: the board still runs its firmware. Or
        // failed after its last record: it may have restarted into the image.
        TAfterRunCase{"FailedOutsideTheLoader",
                      O::Failed,
                      false,
                      {P::Answered, P::Answered, P::Silent, P::Silent, P::Silent, P::Answered},
                      {"probe@30100", "probe@30200", "probe@30300", "probe@30400", "probe@30500",
                       "probe@30500", "run 2"}},
        // A programmed board may answer from its new firmware or from its loader.
        TAfterRunCase{
            "ProgrammedAnswersFromEither",
            O::Programmed,
            false,
            {P::Answered, P::LoaderAnswered, P::Silent, P::Silent, P::Silent, P::Answered},
            {"probe@30100", "probe@30200", "probe@30300", "probe@30400", "probe@30500",
             "probe@30500", "run 2"}}),
    [](const ::testing::TestParamInfo<TAfterRunCase>& Info) {
        return std::string(Info.param.Name);
    });

TEST(StationPort, AVanishedPortMeansTheDeviceHasGoneAtOnce) {
    const TStationRun run =
        RunStation({P::Answered, P::Answered, P::NoPort, P::NoPort, P::Answered},
                   {O::Programmed, O::Programmed});
    EXPECT_EQ(run.Log, (TLog{"probe@0", "run 1", "wait 1: waiting for the device to be removed",
                             "probe@30100", "probe@30200", "probe@30200",
                             "wait 2: waiting for the port", "probe@30450", "run 2",
                             "wait 2: waiting for the device to be removed", "probe@60550"}));
    EXPECT_EQ(run.Counts.Programmed, 2);
    EXPECT_EQ(run.Counts.Failed, 0);
}

// A run that ended with its port's node gone (the adapter pulled during the run): no
// removal is waited for, and the next probe comes at once.
TEST(StationPort, ARunEndedWithItsNodeGoneNeedsNoRemoval) {
    test::TFakeClock clock(1'000'000);
    TScript script(clock, {P::Answered, P::NoPort, P::Answered}, {O::Failed, O::Programmed});
    script.NodeGoneAfterRun = true;
    TStationPort port("ttyUSB0", script, script.Runner(), script, clock);
    port.Run(script.Stop);
    EXPECT_EQ(script.Log, (TLog{"probe@0", "run 1", "probe@30000", "wait 2: waiting for the port",
                                "probe@30250", "run 2", "probe@60250", "wait 3: no answer"}));
}

TEST(StationPort, APortThatWillNotOpenIsSaidOnceAndStillWaitedFor) {
    const TStationRun run = RunStation({P::Refused, P::Refused, P::Answered}, {O::Programmed});
    EXPECT_EQ(run.Log, (TLog{"probe@0", "wait 1: waiting: the port would not open: busy",
                             "probe@250", "probe@500", "run 1",
                             "wait 1: waiting for the device to be removed", "probe@30600"}));
}

TEST(StationPort, AStopDuringARunEndsTheStationAndCountsThatDeviceAsFailed) {
    const TStationRun run = RunStation({P::Answered, P::NoPort, P::Answered}, {O::Programmed});
    EXPECT_EQ(run.Log, (TLog{"probe@0", "run 1", "wait 1: waiting for the device to be removed",
                             "probe@30100", "probe@30100", "run 2"}));
    EXPECT_EQ(run.Counts.Programmed, 1);
    EXPECT_EQ(run.Counts.Failed, 1);
}

// The pace holds across the wrap of the 32-bit millisecond clock.
TEST(StationPort, TheClockWrapDoesNotHurryNorStallTheProbes) {
    const TStationRun run = RunStation({P::Silent, P::Silent, P::Silent}, {}, 0xFFFF'FFFFu - 300);
    EXPECT_EQ(run.Log, (TLog{"probe@0", "wait 1: waiting for a device", "probe@250", "probe@500",
                             "probe@750"}));
}

// A fixture that fails every board stops its port after N in a row, saying why; a
// programmed board between failures starts the count again.
TEST(StationPort, FailuresInARowStopThePort) {
    test::TFakeClock clock(1'000'000);
    TScript script(clock,
                   {P::Answered, P::NoPort, P::Answered, P::NoPort, P::Answered, P::NoPort,
                    P::Answered, P::NoPort, P::Answered},
                   {O::Failed, O::Programmed, O::Failed, O::Failed, O::Programmed});
    TStationPace pace;
    pace.StopAfterFailures = 2;
    TStationPort port("ttyUSB0", script, script.Runner(), script, clock, pace);
    port.Run(script.Stop);
    EXPECT_EQ(script.Log.back(), "wait 4: stopped: failed runs in a row: 2");
    EXPECT_EQ(std::count(script.Log.begin(), script.Log.end(), "run 5"), 0);
    EXPECT_EQ(port.Counts().Programmed, 1);
    EXPECT_EQ(port.Counts().Failed, 3);
    EXPECT_FALSE(script.Stop.load()) << "the port stopped by itself";
}

// With a start trigger every board starts on its line, which is its id; nothing probes.
TEST(StationPort, ATriggerStartsEachBoardWithItsLineAsId) {
    test::TFakeClock clock;
    TScript script(clock, {}, {O::Programmed, O::Failed});
    struct TLines final : TStartTrigger {
        std::deque<std::string> Lines{"SN-001", ""};
        std::optional<std::string> WaitForStart(const std::string& Port,
                                                const std::atomic<bool>&) override {
            EXPECT_EQ(Port, "ttyUSB0");
            if (Lines.empty()) {
                return std::nullopt;  // the input has ended
            }
            std::string line = Lines.front();
            Lines.pop_front();
            return line;
        }
        void Wake() override {}
    } lines;
    std::vector<std::string> ids;
    TStationPort port(
        "ttyUSB0", script,
        [&](int Device, const std::string& Id) {
            ids.push_back(Id);
            return script.RunDevice(Device);
        },
        script, clock, {}, &lines);
    std::atomic<bool> stop{false};
    port.Run(stop);
    EXPECT_EQ(ids, (std::vector<std::string>{"SN-001", ""}));
    EXPECT_EQ(script.Log, (TLog{"wait 1: waiting for the start (Enter or a scan)", "run 1",
                                "wait 2: waiting for the start (Enter or a scan)", "run 2",
                                "wait 3: waiting for the start (Enter or a scan)"}));
}

TEST(StationCounts, CountsFailuresInARowAndTheYield) {
    // Yield: whole percent programmed of the boards, worked by hand.
    const struct {
        std::vector<O> Outcomes;
        int Programmed, Failed, InARow;
        std::optional<int> Yield;
    } cases[] = {
        {{}, 0, 0, 0, std::nullopt},
        {{O::Programmed}, 1, 0, 0, 100},
        {{O::Failed, O::Interrupted}, 0, 2, 2, 0},
        {{O::Failed, O::Programmed, O::Declined}, 1, 2, 1, 33},
        {{O::Programmed, O::Programmed, O::WrongDevice}, 2, 1, 1, 66},
    };
    for (const auto& c : cases) {
        TStationCounts counts;
        for (const O outcome : c.Outcomes) {
            counts.Count(outcome);
        }
        EXPECT_EQ(counts.Programmed, c.Programmed);
        EXPECT_EQ(counts.Failed, c.Failed);
        EXPECT_EQ(counts.FailedInARow, c.InARow);
        EXPECT_EQ(counts.YieldPercent(), c.Yield);
    }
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
        "ttyUSB0", presence, [](int, const std::string&) { return TBoardRun{O::Programmed}; },
        events, clock);
    const std::uint32_t started = clock.TickCount();
    port.Run(stop);
    EXPECT_EQ(probes, 1);
    EXPECT_LE(clock.TickCount() - started, 100u);
}

// With a wake for the end, a wait between probes is one sleep, not steps of StopCheckMs:
// one wake-up per probe while a port is idle.
TEST(StationPort, AWakeableWaitSleepsOnceBetweenProbes) {
    struct TSleepLog final : TClock {
        std::uint32_t Now = 1'000'000;
        std::vector<std::string> Sleeps;
        std::uint32_t TickCount() override { return Now; }
        void Sleep(std::uint32_t Ms) override {
            Sleeps.push_back(std::to_string(Ms));
            Now += Ms;
        }
        void SleepUnlessWoken(std::uint32_t Ms, TWakeup&) override {
            Sleeps.push_back(std::to_string(Ms) + " wakeable");
            Now += Ms;
        }
    };
    struct TThreeSilent final : TDevicePresence {
        std::atomic<bool>& Stop;
        int Probes = 0;
        explicit TThreeSilent(std::atomic<bool>& S) : Stop(S) {}
        P Probe() override {
            if (++Probes == 3) {
                Stop = true;
            }
            return P::Silent;
        }
        std::string Refusal() const override { return {}; }
    };
    TNoEvents events;
    const auto sleeps = [&](TWakeup* Wake) {
        TSleepLog clock;
        std::atomic<bool> stop{false};
        TThreeSilent presence(stop);
        TStationPort port(
            "ttyUSB0", presence, [](int, const std::string&) { return TBoardRun{}; }, events, clock,
            {}, nullptr, Wake);
        port.Run(stop);
        return clock.Sleeps;
    };
    TWakeup wake;
    EXPECT_EQ(sleeps(&wake), (std::vector<std::string>{"250 wakeable", "250 wakeable"}));
    EXPECT_EQ(sleeps(nullptr), (std::vector<std::string>{"100", "100", "50", "100", "100", "50"}));
}

// On the system's clock, the wake ends a long wait at once: a stop is not held up by it.
TEST(StationPort, TheWakeEndsALongWaitAtOnce) {
    std::mutex lock;
    std::condition_variable probed;
    bool firstProbe = false;
    struct TSilent final : TDevicePresence {
        std::function<void()> OnProbe;
        P Probe() override {
            OnProbe();
            return P::Silent;
        }
        std::string Refusal() const override { return {}; }
    } presence;
    presence.OnProbe = [&] {
        std::lock_guard guard(lock);
        firstProbe = true;
        probed.notify_all();
    };
    TNoEvents events;
    TSystemClock clock;
    TStationPace pace;
    pace.ProbeEveryMs = 600'000;  // ten minutes between probes
    TWakeup wake;
    std::atomic<bool> stop{false};
    TStationPort port(
        "ttyUSB0", presence, [](int, const std::string&) { return TBoardRun{}; }, events, clock,
        pace, nullptr, &wake);
    const auto started = std::chrono::steady_clock::now();
    std::thread station([&] { port.Run(stop); });
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(probed.wait_for(guard, std::chrono::seconds(60), [&] { return firstProbe; }));
    }
    stop = true;
    wake.Wake();
    station.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace
}  // namespace zov
