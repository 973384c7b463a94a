/*
 * Drives the time limits of a run on a fake clock, with no waiting: a test moves the clock, calls
 * Check with the run's state, and gets nothing or the Polish text of the bound that ran out. One
 * bound covers a stay in ssLoaderProbe, the other the whole run. Check learns from the states it
 * is given when the probe begins and ends, so the order of calls matters.
 */
#include "bench/run_bounds.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace zov {
namespace {

using test::TFakeClock;

constexpr const char* kLoaderText30 = "Urządzenie nie weszło w tryb programowania w ciągu 30 s";
constexpr const char* kRunText = "Programowanie nie zakończyło się w ciągu 90 s";

struct TBoundRow {
    const char* Name;
    TRunLimits Limits;
    std::uint32_t Start;        // the clock when the run starts
    std::uint32_t BeforeProbe;  // ms in ssIdentify before the probe begins
    std::uint32_t InProbe;      // ms in ssLoaderProbe since its first tick
    const char* Expected;       // the text at that moment, "" for none
};

void PrintTo(const TBoundRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class RunBoundRows : public ::testing::TestWithParam<TBoundRow> {};

TEST_P(RunBoundRows, GiveTheTextOfTheBoundThatRanOut) {
    const auto& row = GetParam();
    TFakeClock clock(row.Start);
    TRunBounds bounds(clock, row.Limits);
    EXPECT_EQ(bounds.Check(ssIdentify), std::nullopt);
    clock.Advance(row.BeforeProbe);
    const auto first = bounds.Check(ssLoaderProbe);
    clock.Advance(row.InProbe);
    const auto now = bounds.Check(ssLoaderProbe);
    if (*row.Expected == '\0') {
        // Gtest evaluates the streamed *now only when the check fails, that is when now holds a
        // text, so an empty optional is not dereferenced.
        EXPECT_EQ(now, std::nullopt) << *now;
    } else {
        EXPECT_EQ(now, std::optional<std::string>(row.Expected));
    }
    if (row.Limits.RunMs == 0 || row.BeforeProbe < row.Limits.RunMs) {
        EXPECT_EQ(first, std::nullopt);  // the probe's own time starts at its first tick
    }
}

// A bound runs out at its exact value: 70000 + 20000 = 90000 ms gives the run's text, 1 ms less
// gives none. In the wrap row the 32-bit clock passes its end during the probe, and the unsigned
// difference still yields 30000. A limit of 0 means no bound, even after 3,000,000,000 ms.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunBoundRows,
    ::testing::Values(
        TBoundRow{"loader_just_within", {30000, 0}, 1000, 5000, 29999, ""},
        TBoundRow{"loader_runs_out", {30000, 0}, 1000, 5000, 30000, kLoaderText30},
        TBoundRow{
            "loader_across_the_tick_wrap", {30000, 0}, 0xFFFFF000u, 100, 30000, kLoaderText30},
        TBoundRow{"loader_unbounded", {0, 0}, 1000, 0, 3'000'000'000u, ""},
        TBoundRow{"fraction_of_a_second",
                  {1500, 0},
                  1000,
                  0,
                  1500,
                  "Urządzenie nie weszło w tryb programowania w ciągu 1.5 s"},
        TBoundRow{"run_runs_out_first", {30000, 90000}, 1000, 70000, 20000, kRunText},
        TBoundRow{"run_just_within", {0, 90000}, 1000, 70000, 19999, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RunBounds, LeavingTheProbeStartsItsTimeAfresh) {
    TFakeClock clock;
    TRunBounds bounds(clock, {30000, 0});
    EXPECT_EQ(bounds.Check(ssLoaderProbe), std::nullopt);
    clock.Advance(20000);
    EXPECT_EQ(bounds.Check(ssIdentify), std::nullopt);
    EXPECT_EQ(bounds.Check(ssLoaderProbe), std::nullopt);
    clock.Advance(20000);  // 40 s in the probe, but only 20 s of them since it came back
    EXPECT_EQ(bounds.Check(ssLoaderProbe), std::nullopt);
    clock.Advance(10000);
    EXPECT_EQ(bounds.Check(ssLoaderProbe), std::optional<std::string>(kLoaderText30));
}

TEST(RunBounds, TheLoaderBoundDoesNotCountOtherStates) {
    TFakeClock clock;
    TRunBounds bounds(clock, {30000, 0});
    // Each state gets 60 s, twice the loader's bound, and the four add up to 240 s without a text.
    for (TFlashState state : {ssIdentify, ssErase1, ssWriteRecord, ssDone}) {
        EXPECT_EQ(bounds.Check(state), std::nullopt);
        clock.Advance(60000);
        EXPECT_EQ(bounds.Check(state), std::nullopt) << static_cast<int>(state);
    }
}

TEST(RunBounds, TheWholeRunIsBoundedInAnyState) {
    TFakeClock clock;
    TRunBounds bounds(clock, {30000, 90000});
    // Nothing has been checked yet, so these 89999 ms count only if the run's time starts when the
    // bounds are built.
    clock.Advance(89999);
    EXPECT_EQ(bounds.Check(ssWriteRecord), std::nullopt);
    clock.Advance(1);
    EXPECT_EQ(bounds.Check(ssWriteRecord), std::optional<std::string>(kRunText));
}

TEST(RunBounds, TheDefaultGivesTheLoaderThirtySecondsAndTheRunNoBound) {
    const TRunLimits limits;
    EXPECT_EQ(limits.LoaderMs, 30000u);
    EXPECT_EQ(limits.RunMs, 0u);
}

}  // namespace
}  // namespace zov
