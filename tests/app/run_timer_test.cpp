#include "bench/run_timer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace zov {
namespace {

using namespace std::chrono_literals;

struct TimerFixture : ::testing::Test {
    TMainQueue ui;
    TFlashRun run{ui, "205 PL", 240};
    TRunTimer timer{ui, run};
};

// A run that is waiting (a 20 s erase pacing, a device that is silent) must not wake the
// process every 20 ms: each tick without a change waits a whole idle period, and asks for
// a stop twice a tick at the most.
TEST_F(TimerFixture, NothingChangingTicksOnlyOncePerIdlePeriod) {
    int looks = 0;
    constexpr int kTicks = 5;
    for (int tick = 0; tick < kTicks; ++tick) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(timer.WaitForTick([&] {
            ++looks;
            return false;
        }));
        EXPECT_GE(std::chrono::steady_clock::now() - start, TRunTimer::kIdleTick) << tick;
    }
    EXPECT_LE(looks, 2 * kTicks);
}

struct ChangeCase {
    const char* name;
    // The change that hand-over I makes, on the user interface thread.
    void (*change)(TFlashRun& Run, int I);
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const ChangeCase& Row, std::ostream* Os) { *Os << Row.name; }
};

class HandedOverChange : public TimerFixture, public ::testing::WithParamInterface<ChangeCase> {};

// A reply or a failure comes as a hand-over: the timer ticks right after the one that
// changed the run, so no change waits for the idle tick or is merged into the next one.
TEST_P(HandedOverChange, GetsATickOfItsOwn) {
    constexpr int kChanges = 30;
    std::atomic<bool> done = false;
    std::thread receivePath([&] {
        for (int i = 1; i <= kChanges; ++i) {
            ui.RunAndWait([] {});  // a hand-over that changes nothing
            ui.RunAndWait([&, i] { GetParam().change(run, i); });
        }
        done = true;
    });
    std::vector<std::pair<TFlashState, std::int32_t>> seen;
    const auto start = std::chrono::steady_clock::now();
    while (!done || ui.Pending() > 0) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, 30s);
        timer.WaitForTick([] { return false; });
        const std::pair now{run.State(), run.FRecordIndex.load()};
        if (seen.empty() || seen.back() != now) {
            seen.push_back(now);
        }
    }
    receivePath.join();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kChanges));
    TFlashRun expected{ui, "205 PL", 240};
    for (int i = 1; i <= kChanges; ++i) {
        GetParam().change(expected, i);
        EXPECT_EQ(seen[static_cast<std::size_t>(i - 1)].first, expected.State()) << i;
        EXPECT_EQ(seen[static_cast<std::size_t>(i - 1)].second, expected.FRecordIndex.load()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandedOverChange,
    ::testing::Values(
        ChangeCase{"RecordIndex", [](TFlashRun& Run, int I) { Run.FRecordIndex = I; }},
        ChangeCase{"State", [](TFlashRun& Run,
                               int I) { Run.SetState(I % 2 ? ssRecordAcked : ssWriteRecord); }}),
    [](const auto& row) { return std::string(row.param.name); });

// A stop is looked at after every hand-over: the tick that served the one which set it
// ends with it, without waiting for the idle period.
TEST_F(TimerFixture, AStopEndsTheTickThatSawIt) {
    std::atomic<bool> stop = false;
    int calls = 0;
    int setDuringCall = -1;
    std::thread signal([&] {
        ui.RunAndWait([&] {
            setDuringCall = calls;
            stop = true;
        });
    });
    bool stopped = false;
    const auto start = std::chrono::steady_clock::now();
    while (!stopped && std::chrono::steady_clock::now() - start < 10s) {
        ++calls;
        stopped = timer.WaitForTick([&] { return stop.load(); });
    }
    signal.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(calls, setDuringCall);
    EXPECT_TRUE(timer.WaitForTick([] { return true; }));
}

}  // namespace
}  // namespace zov
