// Transfers that wait on the line, what ends their wait (a Disconnect from another thread,
// a hang-up after some bytes came), and how the waits are counted. Each test acts once the
// transfer's thread is really waiting in poll, not after a guessed delay.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "comm_fixture.h"
#include "support/blocked_thread.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<std::uint8_t>;

struct TBlockedRow {
    const char* Name;
    bool Write;
};

void PrintTo(const TBlockedRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class Comm64Blocked : public CommFixture, public ::testing::WithParamInterface<TBlockedRow> {};

TEST_P(Comm64Blocked, ADisconnectFromAnotherThreadEndsTheWaitAtOnce) {
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30000);
    std::int32_t Result = 0;
    std::chrono::milliseconds Took{};
    EXPECT_TRUE(DisconnectWhileWaiting([&] { return GetParam().Write ? FailWrite() : FailRead(); },
                                       Result, Took));
    EXPECT_LT(Took, 10s);  // against the 30 s transfer limit
    EXPECT_EQ(Result, -1);
    EXPECT_FALSE(Comm->Connected());
}

INSTANTIATE_TEST_SUITE_P(Rows, Comm64Blocked,
                         ::testing::Values(TBlockedRow{"Read", false}, TBlockedRow{"Write", true}),
                         [](const auto& Row) { return std::string(Row.param.Name); });

using Comm64Waits = CommFixture;

// What a caller sees of the waits: none on a closed port, the event thread's on an idle
// one, and a read's besides once the read is in poll.
TEST_F(Comm64Waits, TheEventThreadAndAReadInPollAreCountedAsWaitsUnderWay) {
    EXPECT_EQ(Comm->WaitsUnderWay(), 0);
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30000);
    EXPECT_TRUE(Ui.RunUntil([&] { return Comm->WaitsUnderWay() == 1; }, 10s, 1ms));
    std::atomic<pid_t> Tid{0};
    std::thread Reader([&] {
        Tid = ThisThreadId();
        FailRead();
    });
    const bool InPoll = WaitUntilInPoll(Tid, 10s);
    const bool Counted = Ui.RunUntil([&] { return Comm->WaitsUnderWay() == 2; }, 10s, 1ms);
    Comm->Disconnect();
    Reader.join();
    EXPECT_TRUE(InPoll);
    EXPECT_TRUE(Counted);
    EXPECT_EQ(Comm->WaitsUnderWay(), 0);
}

using Comm64HangUp = CommFixture;

TEST_F(Comm64HangUp, BytesTakenBeforeTheLineHungUpAreHandedOn) {
    Comm->Intervals.ByteGap = 30s;
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30000);
    Pty.Send({1, 2, 3});
    ASSERT_TRUE(UntilQueued(3, 10s));
    std::atomic<pid_t> Tid{0};
    TBytes Got(10);
    std::atomic<std::int32_t> Result{0};
    std::thread Reader([&] {
        Tid = ThisThreadId();
        Result = Comm->ReadBytes(Got.data(), 10);
    });
    // The three bytes are taken; the read waits for more.
    ASSERT_TRUE(WaitUntilInPoll(Tid, 10s));
    const auto Start = std::chrono::steady_clock::now();
    Pty.HangUp();
    Reader.join();
    EXPECT_LT(Since(Start), 10s);  // against the 30 s gap
    ASSERT_EQ(Result.load(), 3);
    EXPECT_EQ(TBytes(Got.begin(), Got.begin() + 3), (TBytes{1, 2, 3}));
}

}  // namespace
}  // namespace zov::test
