/*
 * Checks how TComm64 turns line events into handler calls, mostly with a pseudo-terminal as the
 * line. Bytes sent through Pty wake the component's event thread, which queues a hand-over; the
 * handler runs only while the test serves that queue with Ui.RunUntil, so a test decides when
 * dispatches happen. Handlers and intervals are set before Connect. The tests cover reported
 * counts, the pause before unread bytes are reported again, stopping from inside and outside a
 * dispatch, and a hung-up line. The last suite calls DispatchEvents directly on a closed port to
 * pin down handler order and Tag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include "comm_fixture.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<std::uint8_t>;

// A ceiling for waits that are expected to succeed: RunUntil stops once its condition holds, so
// only a failing test spends the full time.
constexpr auto kLimit = 5s;

using Comm64Events = CommFixture;

// Connects with a handler that notes the count of each report and reads nothing, and
// the given pause before unread bytes are reported again.
void ConnectLeavingInputUnread(TComm64& Comm, std::vector<std::int32_t>& Counts,
                               std::chrono::milliseconds Pause) {
    // Counts is held by reference and must outlive every dispatch. The ASSERT below returns from
    // this helper only, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    Comm.OnRxCharSignal = [&Counts](TComm64&, std::int32_t Count) { Counts.push_back(Count); };
    Comm.Intervals.LeftOverPause = Pause;
    ASSERT_TRUE(Comm.Connect());
}

TEST_F(Comm64Events, ReceivedCharactersAreHandedToTheUiThreadInOrderWithTheirCount) {
    TBytes Received;
    bool AllOnUiThread = true;
    bool CountsRead = true;
    Comm->OnRxCharSignal = [&](TComm64& Sender, std::int32_t Count) {
        AllOnUiThread = AllOnUiThread && Ui.IsUiThread();
        TBytes Chunk(static_cast<std::size_t>(Count));
        CountsRead = CountsRead && Count > 0 && Sender.ReadBytes(Chunk.data(), Count) == Count;
        Received.insert(Received.end(), Chunk.begin(), Chunk.end());
    };
    ASSERT_TRUE(Comm->Connect());
    TBytes Expected;
    for (const std::size_t Size : {1u, 5u, 200u}) {
        TBytes Chunk(Size);
        for (std::size_t I = 0; I < Size; ++I) {
            // Values run on across chunks: sizes 1, 5 and 200 give 0, then 1 to 5, then 6 to 205.
            // All 206 bytes differ, so a lost, doubled or swapped byte shows in the comparison.
            Chunk[I] = static_cast<std::uint8_t>(Expected.size() + I);
        }
        Pty.Send(Chunk);
        Expected.insert(Expected.end(), Chunk.begin(), Chunk.end());
        // Compares totals rather than the number of dispatches, because one chunk may be reported
        // in several parts.
        ASSERT_TRUE(Ui.RunUntil([&] { return Received.size() == Expected.size(); }, kLimit));
    }
    EXPECT_EQ(Received, Expected);
    EXPECT_TRUE(AllOnUiThread);
    EXPECT_TRUE(CountsRead);
    EXPECT_EQ(Comm->Tag, static_cast<std::int64_t>(kEvRxChar));
}

TEST_F(Comm64Events, BytesLeftUnreadAreNotReportedAgainAtOnce) {
    std::vector<std::int32_t> Counts;
    ASSERT_NO_FATAL_FAILURE(ConnectLeavingInputUnread(*Comm, Counts, 60s));
    Pty.Send({1, 2, 3, 4});
    ASSERT_TRUE(Ui.RunUntil([&] { return Counts.size() == 1; }, kLimit));
    // Longer than the program's own 250 ms: the pause is the link's.
    EXPECT_FALSE(Ui.RunUntil([&] { return Counts.size() > 1; }, 500ms));
    Pty.Send({5, 6});
    // New bytes cut the 60 s pause short. The count is the whole queue, so the second report says
    // 6: the 4 unread bytes plus the 2 new ones.
    ASSERT_TRUE(Ui.RunUntil([&] { return Counts.size() == 2; }, kLimit));
    EXPECT_EQ(Counts, (std::vector<std::int32_t>{4, 6}));
}

TEST_F(Comm64Events, BytesLeftUnreadAreReportedAgainAfterThePause) {
    std::vector<std::int32_t> Counts;
    ASSERT_NO_FATAL_FAILURE(ConnectLeavingInputUnread(*Comm, Counts, 30ms));
    Pty.Send({1, 2, 3, 4});
    ASSERT_TRUE(Ui.RunUntil([&] { return Counts.size() == 2; }, kLimit));
    // The same four bytes are reported twice; nothing was sent in between.
    EXPECT_EQ(Counts, (std::vector<std::int32_t>{4, 4}));
}

// Every write ends in a transmit-empty dispatch; a stream of them must not keep the pause
// from passing, or a reply left unread waits as long as the worker keeps sending.
TEST_F(Comm64Events, BytesLeftUnreadAreReportedAgainAfterThePauseWhileWritesGoOn) {
    std::vector<std::int32_t> Counts;
    ASSERT_NO_FATAL_FAILURE(ConnectLeavingInputUnread(*Comm, Counts, 200ms));
    Pty.Send({1, 2, 3, 4});
    ASSERT_TRUE(Ui.RunUntil([&] { return Counts.size() == 1; }, kLimit));
    std::atomic<bool> Writing{true};
    // Writes about every 2 ms, far more often than the 200 ms pause, so a pause restarted by each
    // transmit-empty dispatch would never run out.
    std::thread Writer([&] {
        const TBytes Byte = {0x55};
        while (Writing) {
            Comm->WriteBytes(Byte.data(), 1);
            std::this_thread::sleep_for(2ms);
        }
    });
    const bool ReportedAgain = Ui.RunUntil([&] { return Counts.size() == 2; }, kLimit);
    Writing = false;
    // The writer is joined before the result is checked; leaving the test with the thread still
    // joinable would end the whole program.
    Writer.join();
    EXPECT_TRUE(ReportedAgain);
    EXPECT_EQ(Counts, (std::vector<std::int32_t>{4, 4}));
}

TEST_F(Comm64Events, BytesComingWhileAHandlerReadsEverythingAreReportedWithoutThePause) {
    std::vector<std::int32_t> Counts;
    std::chrono::steady_clock::time_point FirstEnded;
    std::chrono::milliseconds Gap{-1};
    Comm->OnRxCharSignal = [&](TComm64& Sender, std::int32_t Count) {
        TBytes Chunk(static_cast<std::size_t>(Count));
        ASSERT_EQ(Sender.ReadBytes(Chunk.data(), Count), Count);
        Counts.push_back(Count);
        // The second dispatch only measures the time since the first one ended. Without the return
        // it would send four more bytes and wait for them again.
        if (Counts.size() == 2) {
            Gap = Since(FirstEnded);
            return;
        }
        // The reply's second half comes while this dispatch runs, as many bytes as it
        // read: the queue ends as the dispatch found it.
        Pty.Send({5, 6, 7, 8});
        const auto Start = std::chrono::steady_clock::now();
        while (Pty.TerminalQueued() < 4 && Since(Start) < kLimit) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(Pty.TerminalQueued(), 4);
        FirstEnded = std::chrono::steady_clock::now();
    };
    Comm->Intervals.LeftOverPause = 60s;
    ASSERT_TRUE(Comm->Connect());
    Pty.Send({1, 2, 3, 4});
    ASSERT_TRUE(Ui.RunUntil([&] { return Counts.size() == 2; }, kLimit));
    EXPECT_EQ(Counts, (std::vector<std::int32_t>{4, 4}));
    // Bytes left unread would wait the minute; these were new and are handed on at once.
    EXPECT_LT(Gap, 30s);
}

// The handler runs on the thread that serves Ui. If Disconnect waited here for the event thread
// while that thread waited for this handler to return, neither could go on.
TEST_F(Comm64Events, DisconnectFromInsideADispatchDoesNotDeadlock) {
    int Dispatches = 0;
    Comm->OnRxCharSignal = [&](TComm64& Sender, std::int32_t) {
        ++Dispatches;
        Sender.Disconnect();
    };
    ASSERT_TRUE(Comm->Connect());
    Pty.Send({0x42});
    ASSERT_TRUE(Ui.RunUntil([&] { return Dispatches == 1; }, kLimit));
    EXPECT_FALSE(Comm->Connected());
    // The thread let go of the port on its way out: it opens again.
    EXPECT_TRUE(Comm->Connect());
    EXPECT_EQ(Dispatches, 1);
}

TEST_F(Comm64Events, TheFourthFailedReadInsideADispatchClosesThePort) {
    int Dispatches = 0;
    Comm->OnRxCharSignal = [&](TComm64& Sender, std::int32_t Count) {
        ++Dispatches;
        TBytes Chunk(static_cast<std::size_t>(Count));
        // Takes the one byte that was sent, so the four reads in the loop find an empty queue and
        // each runs into the 30 ms limit.
        Sender.ReadBytes(Chunk.data(), Count);
        for (int I = 0; I < 4; ++I) {
            std::uint8_t Byte = 0;
            Sender.ReadBytes(&Byte, 1);  // nothing more comes
        }
    };
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30);
    Pty.Send({0x42});
    ASSERT_TRUE(Ui.RunUntil([&] { return Dispatches == 1 && !Comm->Connected(); }, kLimit));
    EXPECT_EQ(Comm->FailCount(), 4);
    EXPECT_TRUE(Comm->Connect());
}

TEST_F(Comm64Events, AStopWhileNoEventComesEndsTheThreadAtOnce) {
    ASSERT_TRUE(Comm->Connect());
    // A precondition: the prompt stop below proves something only while the wait for an event is
    // really this long.
    ASSERT_EQ(CommTimeout.load(), 40000);
    const auto Start = std::chrono::steady_clock::now();
    Comm->Disconnect();
    EXPECT_LT(Since(Start), 10s);  // against the 40 s wait for an event
    EXPECT_FALSE(Comm->Connected());
}

TEST_F(Comm64Events, AStopFromAnotherThreadWhileAHandOverWaitsLetsItComplete) {
    std::atomic<int> Dispatches = 0;
    Comm->OnRxCharSignal = [&](TComm64&, std::int32_t) { ++Dispatches; };
    ASSERT_TRUE(Comm->Connect());
    Pty.Send({1});
    // Wait until the event thread has queued its hand-over, without serving it.
    const auto Deadline = std::chrono::steady_clock::now() + kLimit;
    while (Ui.Pending() == 0 && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(Ui.Pending(), 1u);
    std::atomic<bool> Stopped = false;
    // Disconnect runs on its own thread because this one has to keep serving Ui. RunUntil below
    // both runs the queued dispatch and waits for the stop to finish.
    std::thread Worker([&] {
        Comm->Disconnect();
        Stopped = true;
    });
    EXPECT_TRUE(Ui.RunUntil([&] { return Stopped.load(); }, kLimit));
    Worker.join();
    // The hand-over queued before the stop was run once, not dropped.
    EXPECT_EQ(Dispatches, 1);
    EXPECT_FALSE(Comm->Connected());
}

TEST_F(Comm64Events, NoEventForLongerThanCommTimeoutJustWaitsAgain) {
    int Dispatches = 0;
    Comm->OnRxCharSignal = [&](TComm64& Sender, std::int32_t Count) {
        ++Dispatches;
        TBytes Chunk(static_cast<std::size_t>(Count));
        Sender.ReadBytes(Chunk.data(), Count);
    };
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30);
    // 150 ms spans five limits of 30 ms with no input; the byte sent afterwards must still be
    // reported.
    EXPECT_FALSE(Ui.RunUntil([&] { return Dispatches > 0; }, 150ms));
    Pty.Send({7});
    EXPECT_TRUE(Ui.RunUntil([&] { return Dispatches == 1; }, kLimit));
}

TEST_F(Comm64Events, TransmitterEmptyFollowsADrainedWrite) {
    int TxEmpty = 0;
    Comm->OnTxEmptySignal = [&](TComm64&) { ++TxEmpty; };
    // With transmit-empty as the only monitored event, Tag must end as exactly that mask.
    Comm->MonitorEvents = {TC32EventState::evTxEmpty};
    ASSERT_TRUE(Comm->Connect());
    const TBytes Frame = {1, 2, 3};
    ASSERT_EQ(Comm->WriteBytes(Frame.data(), 3), 3);
    EXPECT_TRUE(Ui.RunUntil([&] { return TxEmpty == 1; }, kLimit));
    EXPECT_EQ(Comm->Tag, static_cast<std::int64_t>(kEvTxEmpty));
}

TEST_F(Comm64Events, CountIsWhatWaitsInTheInputQueue) {
    Comm->MonitorEvents = {};  // no thread dispatch: the test dispatches itself
    std::int32_t Seen = -1;
    Comm->OnRxCharSignal = [&](TComm64&, std::int32_t Count) { Seen = Count; };
    ASSERT_TRUE(Comm->Connect());
    Pty.Send({1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(Ui.RunUntil(
        [&] {
            // The condition itself dispatches on every round. Early rounds may see fewer than
            // seven bytes; since the handler reads nothing, the queue can only grow until the
            // count reaches 7.
            Comm->DispatchEvents(kEvRxChar);
            return Seen == 7;
        },
        kLimit));
}

TEST_F(Comm64Events, AHungUpLineFailsTransfersAtOnceAndDoesNotKeepTheThreadBusy) {
    int Dispatches = 0;
    Comm->OnRxCharSignal = [&](TComm64& Sender, std::int32_t Count) {
        ++Dispatches;
        // Count may be 0 once the line is gone; asking for at least one byte makes the handler
        // really try a read.
        TBytes Chunk(static_cast<std::size_t>(std::max(Count, 1)));
        Sender.ReadBytes(Chunk.data(), static_cast<std::int32_t>(Chunk.size()));
    };
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30000);
    Pty.HangUp();
    // std::clock counts processor time for all threads of the process, so a sleeping event thread
    // adds almost nothing while a spinning one adds the full 300 ms.
    const std::clock_t CpuBefore = std::clock();
    Ui.RunUntil([] { return false; }, 300ms);
    const double CpuMs = 1000.0 * static_cast<double>(std::clock() - CpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(CpuMs, 150.0);  // a spinning thread would take about 300 ms
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailRead(), -1);
    const TBytes Byte = {1};
    EXPECT_EQ(Comm->WriteBytes(Byte.data(), 1), -1);
    Comm->Disconnect();
    // One bound covers the read, the write and the Disconnect together, so none of them can have
    // sat out the limit.
    EXPECT_LT(Since(Start), 10s);  // against the 30 s transfer limit
}

// ---- dispatch order, Tag and failing handlers, on a closed component ----

struct TDispatchRow {
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* Name;
    std::uint32_t Mask;
    const char* Throwing;  // handler that raises an error, or ""
    std::vector<std::string> Calls;
    // Expected Tag afterwards; 77, the value set in SetUp, means the dispatch left it alone.
    std::int64_t Tag;
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const TDispatchRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class Comm64Dispatch : public CommFixture, public ::testing::WithParamInterface<TDispatchRow> {
  protected:
    void SetUp() override {
        auto Note = [this](const std::string& Name) {
            // Noted before the throw, so the failing handler itself still appears in Calls.
            Calls.push_back(Name);
            if (Name == GetParam().Throwing) {
                throw std::runtime_error(Name);
            }
        };
        // Each handler copies Note, which is local to SetUp; a reference would dangle by the time
        // the test dispatches. The copies still write to this fixture's Calls through the captured
        // this.
        Comm->OnBreakSignal = [=](TComm64&) { Note("Break"); };
        Comm->OnCTSSignal = [=](TComm64&, bool) { Note("CTS"); };
        // The two texts tell the states apart: a row that expects "DSR" also demands that State
        // was true.
        Comm->OnDSRSignal = [=](TComm64&, bool State) { Note(State ? "DSR" : "DSR held"); };
        Comm->OnErrorSignal = [=](TComm64&, std::int32_t Errors) {
            Note("Error " + std::to_string(Errors));
        };
        Comm->OnRingSignal = [=](TComm64&) { Note("Ring"); };
        Comm->OnRLSDSignal = [=](TComm64&) { Note("RLSD"); };
        Comm->OnRxCharSignal = [=](TComm64&, std::int32_t Count) {
            Note("RxChar " + std::to_string(Count));
        };
        Comm->OnRxFlagSignal = [=](TComm64&) { Note("RxFlag"); };
        Comm->OnTxEmptySignal = [=](TComm64&) { Note("TxEmpty"); };
        Comm->Tag = 77;
    }
    std::vector<std::string> Calls;
};

TEST_P(Comm64Dispatch, HandlersRunInTheirOrderAndTagKeepsTheMask) {
    // No try block is needed: an error raised by a handler must stay inside DispatchEvents, or the
    // row fails.
    Comm->DispatchEvents(GetParam().Mask);
    EXPECT_EQ(Calls, GetParam().Calls);
    EXPECT_EQ(Comm->Tag, GetParam().Tag);
}

// The order belongs to the component, not to the mask: kEvRlsd | kEvRing still calls Ring first.
// Tag takes the whole mask, even for the skipped CTS handler, and becomes 0 for an empty one. It
// is stored only after the handlers have returned, so the failing row keeps 77.
INSTANTIATE_TEST_SUITE_P(
    Rows, Comm64Dispatch,
    ::testing::Values(
        TDispatchRow{"empty_mask", 0, "", {}, 0},
        TDispatchRow{"error_and_rx_char", kEvErr | kEvRxChar, "", {"RxChar 0", "Error 0"}, 0x81},
        // Without a modem status (closed port, pseudo-terminal) the CTS handler is skipped.
        TDispatchRow{"all_nine",
                     0x01FF,
                     "",
                     {"RxChar 0", "RxFlag", "Break", "DSR", "Error 0", "Ring", "RLSD", "TxEmpty"},
                     0x01FF},
        TDispatchRow{"cts_without_modem_status", kEvCts, "", {}, kEvCts},
        TDispatchRow{"ring_then_rlsd", kEvRlsd | kEvRing, "", {"Ring", "RLSD"}, 0x120},
        TDispatchRow{
            "failing_handler_stops_the_rest", 0x01FF, "RxFlag", {"RxChar 0", "RxFlag"}, 77}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace zov::test
