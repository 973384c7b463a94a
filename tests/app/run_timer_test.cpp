#include "app/run_timer.h"

#include <gtest/gtest.h>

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
// process every 20 ms: the timer ticks once per idle period and asks for a stop twice a tick.
TEST_F(TimerFixture, NothingChangingTicksOnlyOncePerIdlePeriod) {
    int ticks = 0;
    int looks = 0;
    const auto window = 5 * TRunTimer::kIdleTick;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < window) {
        EXPECT_FALSE(timer.WaitForTick([&] {
            ++looks;
            return false;
        }));
        ++ticks;
    }
    // Every 20 ms, as the loop used to, would be 25 ticks.
    EXPECT_LE(ticks, 6);
    EXPECT_LE(looks, 2 * ticks);
}

struct ChangeCase {
    const char* name;
    // The change that hand-over I makes, on the user interface thread.
    void (*change)(TFlashRun& Run, int I);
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

// Ctrl-C is looked at on every tick: at the latest one idle period after it came.
TEST_F(TimerFixture, AStopEndsTheWait) {
    std::atomic<bool> stop = false;
    std::thread signal([&] {
        std::this_thread::sleep_for(10ms);
        stop = true;
    });
    EXPECT_TRUE(timer.WaitForTick([&] { return stop.load(); }));
    signal.join();
    EXPECT_TRUE(timer.WaitForTick([] { return true; }));
}

}  // namespace
}  // namespace zov
