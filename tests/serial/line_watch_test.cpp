#include "serial/line_watch.h"

#include <gtest/gtest.h>

#include "serial/comm_types.h"

namespace zov {
namespace {

constexpr std::uint32_t kAll = 0x01FF;

TLineSample Lines(std::uint32_t Bits) {
    return {Bits, TLineCounters{}};
}

TLineSample Counters(TLineCounters Values) {
    return {0u, Values};
}

struct TWatchRow {
    const char* Name;
    std::uint32_t Mask;
    TLineSample Before;
    TLineSample After;
    std::uint32_t Events;
};

void PrintTo(const TWatchRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class LineWatchSamples : public ::testing::TestWithParam<TWatchRow> {};

TEST_P(LineWatchSamples, ReportChangesSinceTheLastSample) {
    const auto& Row = GetParam();
    TLineWatch Watch(Row.Mask);
    EXPECT_EQ(Watch.Sample(Row.Before), 0u);  // the baseline
    EXPECT_EQ(Watch.Sample(Row.After), Row.Events);
    EXPECT_EQ(Watch.Sample(Row.After), 0u);  // nothing changed since
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineWatchSamples,
    ::testing::Values(
        TWatchRow{"cts_rises", kAll, Lines(0), Lines(kLineCts), kEvCts},
        TWatchRow{"cts_falls", kAll, Lines(kLineCts), Lines(0), kEvCts},
        TWatchRow{"dsr", kAll, Lines(0), Lines(kLineDsr), kEvDsr},
        TWatchRow{"carrier", kAll, Lines(kLineDcd), Lines(0), kEvRlsd},
        TWatchRow{"ring_starts", kAll, Lines(0), Lines(kLineRing), kEvRing},
        TWatchRow{"ring_ends_is_no_second_ring", kAll, Lines(kLineRing), Lines(0), 0},
        TWatchRow{"two_lines_at_once", kAll, Lines(0), Lines(kLineCts | kLineDsr), kEvCts | kEvDsr},
        TWatchRow{"not_in_mask", kEvRxChar, Lines(0), Lines(kLineCts), 0},
        TWatchRow{"break_counted", kAll, Counters({}), Counters({.Breaks = 1}), kEvBreak},
        TWatchRow{"frame_error", kAll, Counters({}), Counters({.Frame = 2}), kEvErr},
        TWatchRow{"overrun", kAll, Counters({}), Counters({.Overrun = 1}), kEvErr},
        TWatchRow{"break_and_parity", kAll, Counters({}), Counters({.Breaks = 1, .Parity = 1}),
                  kEvBreak | kEvErr},
        TWatchRow{"no_modem_lines", kAll, TLineSample{}, Lines(kLineCts), 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LineWatch, ADeviceWithoutModemLinesOrCountersIsNeverSampled) {
    TLineWatch Watch(kAll);
    Watch.Sample(TLineSample{});
    EXPECT_FALSE(Watch.NeedsSampling());
    TLineWatch Real(kAll);
    Real.Sample(Lines(0));
    EXPECT_TRUE(Real.NeedsSampling());
    TLineWatch OnlyInput(kEvRxChar);
    OnlyInput.Sample(Lines(0));
    EXPECT_FALSE(OnlyInput.NeedsSampling());
}

struct TInputRow {
    const char* Name;
    std::int32_t Before;   // queue at the look that reported it
    std::int32_t Taken;    // bytes that the handler's reads took
    std::int32_t After;    // queue when it returned
    std::int32_t Now;      // queue at the next look
    bool Overdue;          // the pause since the dispatch has passed
    bool WatchInput;       // after the dispatch
    std::uint32_t Events;  // at the next look
};

void PrintTo(const TInputRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class LineWatchInput : public ::testing::TestWithParam<TInputRow> {};

TEST_P(LineWatchInput, BytesLeftUnreadAreNotReportedAgainAtOnce) {
    const auto& Row = GetParam();
    TLineWatch Watch(kEvRxChar);
    EXPECT_TRUE(Watch.WatchInput());
    EXPECT_EQ(Watch.InputSeen(Row.Before, false), kEvRxChar);
    Watch.AfterDispatch(Row.Taken, Row.After);
    EXPECT_EQ(Watch.WatchInput(), Row.WatchInput);
    EXPECT_EQ(Watch.InputSeen(Row.Now, Row.Overdue), Row.Events);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineWatchInput,
    ::testing::Values(TInputRow{"all_read", 4, 4, 0, 3, false, true, kEvRxChar},
                      // Everything read while as many new bytes came: the queue looks untouched.
                      TInputRow{"all_read_and_as_many_came", 4, 4, 4, 4, false, true, kEvRxChar},
                      TInputRow{"nothing_read", 4, 0, 4, 4, false, false, 0},
                      TInputRow{"nothing_read_then_more", 4, 0, 4, 6, false, false, kEvRxChar},
                      TInputRow{"nothing_read_after_a_pause", 4, 0, 4, 4, true, false, kEvRxChar},
                      TInputRow{"nothing_read_while_more_came", 4, 0, 6, 6, false, false,
                                kEvRxChar},
                      TInputRow{"part_read", 4, 3, 1, 1, false, true, kEvRxChar},
                      TInputRow{"all_read_and_more_came", 4, 4, 9, 9, false, true, kEvRxChar},
                      TInputRow{"empty_after_all", 4, 4, 0, 0, true, true, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LineWatch, ReadingPartOfTheLeftoverLowersTheMark) {
    TLineWatch Watch(kEvRxChar);
    EXPECT_EQ(Watch.InputSeen(5, false), kEvRxChar);
    Watch.AfterDispatch(0, 5);
    EXPECT_EQ(Watch.InputSeen(2, false), 0u);
    EXPECT_EQ(Watch.InputSeen(3, false), kEvRxChar);
}

// A transmit-empty dispatch handed over after a look that saw an empty queue: a reply that
// came meanwhile was never reported, so it is not left as if it had been.
TEST(LineWatch, BytesThatCameAfterTheLookAreNotMarkedByADispatchOfAnotherEvent) {
    TLineWatch Watch(kEvRxChar | kEvTxEmpty);
    EXPECT_EQ(Watch.InputSeen(0, false), 0u);
    Watch.AfterDispatch(0, 10);
    EXPECT_TRUE(Watch.WatchInput());
    EXPECT_EQ(Watch.InputSeen(10, false), kEvRxChar);
    // Its handler read nothing: the ten are left, and a later look that sees them
    // reports nothing. Three more come before the next dispatch of another event: only
    // the ten seen stay marked.
    Watch.AfterDispatch(0, 10);
    EXPECT_FALSE(Watch.WatchInput());
    EXPECT_EQ(Watch.InputSeen(10, false), 0u);
    Watch.AfterDispatch(0, 13);
    EXPECT_EQ(Watch.InputSeen(13, false), kEvRxChar);
}

TEST(LineWatch, InputIsNotWatchedWithoutTheReceivedCharacterEvent) {
    TLineWatch Watch(kEvTxEmpty);
    EXPECT_FALSE(Watch.WatchInput());
    EXPECT_EQ(Watch.InputSeen(10, true), 0u);
}

TEST(LineWatch, ErrorFlagsNameEachCounterThatMoved) {
    EXPECT_EQ(ErrorFlagsBetween({}, {}), 0);
    EXPECT_EQ(ErrorFlagsBetween({}, {.Breaks = 1}), kCeBreak);
    EXPECT_EQ(ErrorFlagsBetween({}, {.Frame = 1, .Overrun = 3}), kCeFrame | kCeOverrun);
    EXPECT_EQ(ErrorFlagsBetween({.Parity = 1}, {.Parity = 2, .BufferOverrun = 1}),
              kCeRxParity | kCeRxOver);
}

}  // namespace
}  // namespace zov
