// The start trigger fed with lines: each line to the port that has waited longest (at
// first in the order of the ports), a line that came early kept, the end of the input and
// a stop both seen.
#include "bench/start_lines.h"

#include <gtest/gtest.h>

#include <future>

namespace zov {
namespace {

using namespace std::chrono_literals;

TEST(StartLines, AnEarlyLineIsKeptAndBlanksAreDropped) {
    TStartLines lines({"A", "B"});
    lines.Feed("  SN-17\r");
    lines.Feed("");
    std::atomic<bool> stop{false};
    EXPECT_EQ(lines.WaitForStart("B", stop), std::optional<std::string>("SN-17"));
    EXPECT_EQ(lines.WaitForStart("A", stop), std::optional<std::string>(""));
    lines.End();
    EXPECT_EQ(lines.WaitForStart("A", stop), std::nullopt);
}

// Waits until Count ports wait for a line (bounded; ended by the ports' own calls).
void WaitUntilWaiting(TStartLines& Lines, std::size_t Count) {
    for (int i = 0; i < 10000 && Lines.Waiting() < Count; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(Lines.Waiting(), Count);
}

// Both ports wait: the first line is the first port's, the next the other's.
TEST(StartLines, TheFirstWaitingPortInOrderTakesTheLine) {
    TStartLines lines({"A", "B"});
    std::atomic<bool> stop{false};
    auto b = std::async(std::launch::async, [&] { return lines.WaitForStart("B", stop); });
    auto a = std::async(std::launch::async, [&] { return lines.WaitForStart("A", stop); });
    // Neither has a line yet; both wait (bounded, and ended by the lines below).
    EXPECT_EQ(b.wait_for(0ms), std::future_status::timeout);
    // Both must be waiting before the first line comes: fed only once each is inside.
    WaitUntilWaiting(lines, 2);
    lines.Feed("first");
    EXPECT_EQ(a.get(), std::optional<std::string>("first"));
    lines.Feed("second");
    EXPECT_EQ(b.get(), std::optional<std::string>("second"));
}

// Two fixtures: A has just been programmed and waits again, B has waited since the start.
// The next line is B's: A's board must not be started again on a line meant for B.
TEST(StartLines, APortThatHasJustRunWaitsBehindOneThatWaitedLonger) {
    TStartLines lines({"A", "B"});
    std::atomic<bool> stop{false};
    auto b = std::async(std::launch::async, [&] { return lines.WaitForStart("B", stop); });
    auto a = std::async(std::launch::async, [&] { return lines.WaitForStart("A", stop); });
    WaitUntilWaiting(lines, 2);
    lines.Feed("first");
    ASSERT_EQ(a.get(), std::optional<std::string>("first"));
    // A's run is over: it waits again, behind B.
    auto again = std::async(std::launch::async, [&] { return lines.WaitForStart("A", stop); });
    WaitUntilWaiting(lines, 2);
    lines.Feed("second");
    const bool toB = b.wait_for(20s) == std::future_status::ready;
    if (!toB) {
        stop = true;  // ends both waits, so that the test ends
        lines.Wake();
    }
    ASSERT_TRUE(toB) << "the line went to the port that has just run";
    EXPECT_EQ(b.get(), std::optional<std::string>("second"));
    lines.Feed("third");
    EXPECT_EQ(again.get(), std::optional<std::string>("third"));
}

TEST(StartLines, AStopEndsTheWait) {
    TStartLines lines({"A"});
    std::atomic<bool> stop{false};
    auto a = std::async(std::launch::async, [&] { return lines.WaitForStart("A", stop); });
    stop = true;
    lines.Wake();
    EXPECT_EQ(a.get(), std::nullopt);
}

}  // namespace
}  // namespace zov
