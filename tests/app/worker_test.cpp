#include "app/worker.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "handover/main_queue.h"
#include "run_fakes.h"
#include "support/direct_ui_thread.h"
#include "support/fake_clock.h"

namespace zov {
namespace {

using test::TDirectUiThread;
using test::TFakeClock;
using test::TRecordingCommands;
using test::TRecordingView;

// The test thread plays the user interface thread and drives the worker turn by turn.
struct WorkerFixture : ::testing::Test {
    explicit WorkerFixture(std::int32_t records = 3) : recordCount(records) {}

    TDirectUiThread ui;
    TFakeClock clock{1'000'000};
    TRecordingCommands commands{clock};
    TRecordingView view;
    std::int32_t recordCount;
    TFlashRun run{ui, "205", recordCount};
    TMyThr worker{run, commands, recordCount, view, ui, clock};
    int portCloses = 0;

    void SetUp() override {
        run.ClosePort = [this] { ++portCloses; };
    }
    // One sleep and one turn, as the loop does them.
    void Step() {
        clock.Sleep(worker.NextSleep());
        worker.Turn();
    }
    void StepUntil(TFlashState state, int limit = 100000) {
        for (int i = 0; i < limit && run.State() != state; ++i) {
            Step();
        }
        ASSERT_EQ(run.State(), state);
    }
    // Steps until Command has gone out Count times.
    void StepUntilSent(const std::string& command, int count) {
        for (int i = 0; i < 100000 && commands.Count(command) < count; ++i) {
            Step();
        }
    }
    // The device acknowledges each record on the send that SendNumber names for it.
    void AcknowledgeRecordsOnSend(std::function<int(const std::string& record)> sendNumber) {
        commands.OnSend = [this, sendNumber,
                           sends = std::map<std::string, int>()](const std::string& c) mutable {
            if (c.rfind("record", 0) == 0 && ++sends[c] == sendNumber(c)) {
                run.MoveState(ssWriteRecord, ssRecordAcked);
            }
        };
    }
    // The ticks at which each command went out, in order.
    std::map<std::string, std::vector<std::uint32_t>> SendTimes() const {
        std::map<std::string, std::vector<std::uint32_t>> at;
        for (const auto& s : commands.Sent()) {
            at[s.Command].push_back(s.At);
        }
        return at;
    }
};

TEST_F(WorkerFixture, FirstTurnResetsTheViewAndWaitsForTheUser) {
    Step();
    EXPECT_EQ(run.State(), ssDipSwitch);
    EXPECT_EQ(view.Updates(), std::vector<std::string>{"reset"});
    for (int i = 0; i < 10; ++i) {
        Step();
    }
    EXPECT_TRUE(commands.Sent().empty());
}

TEST_F(WorkerFixture, FreshRunHidesTheProgressOfTheLastOne) {
    run.FRecordIndex = 3;
    run.SetState(ssRestart);
    Step();
    EXPECT_EQ(run.FRecordIndex.load(), -1);
    EXPECT_EQ(run.State(), ssDipSwitch);
}

TEST_F(WorkerFixture, IdentificationFailsRightAfterTheTwelfthRequest) {
    run.SetState(ssIdentify);
    StepUntil(ssFailed);
    EXPECT_EQ(commands.Count("identify"), 12);
    EXPECT_EQ(worker.Pause(), 100u);
    EXPECT_EQ(run.ErrorText(), kNoDeviceText);
    EXPECT_EQ(portCloses, 1);
}

TEST_F(WorkerFixture, LoaderProbeRepeatsWithoutLimit) {
    run.SetState(ssLoaderProbe);
    for (int i = 0; i < 5000 && commands.Count("loader-entry") < 500; ++i) {
        Step();
    }
    EXPECT_EQ(commands.Count("loader-entry"), 500);
    EXPECT_EQ(run.State(), ssLoaderProbe);
}

TEST_F(WorkerFixture, EraseIsPacedTwentySecondsAndFailsAfterTheFifthCommand) {
    run.SetState(ssLoaderFound);
    const std::uint32_t start = clock.TickCount();
    StepUntil(ssFailed);
    std::vector<std::uint32_t> at;
    for (const auto& s : commands.Sent()) {
        ASSERT_EQ(s.Command, "erase1");
        at.push_back(s.At);
    }
    ASSERT_EQ(at.size(), 5u);
    EXPECT_LE(at[0] - start, 40u);  // the first one on the first turn in ssErase1
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 20000u);
        EXPECT_LT(at[i] - at[i - 1], 20200u);
    }
    EXPECT_EQ(run.ErrorText(), kEraseFailedText);
    EXPECT_EQ(view.Updates(), std::vector<std::string>{"erase-step"});
}

TEST_F(WorkerFixture, SecondBankStartsAtOnceAfterAnEarlyAcknowledgement) {
    run.SetState(ssLoaderFound);
    commands.OnSend = [&](const std::string& c) {
        if (c == "erase1") {
            clock.Advance(5000);
            run.MoveState(ssErase1, ssErase1Done);
        }
    };
    StepUntil(ssErase2);
    const std::uint32_t entered = clock.TickCount();
    Step();
    const auto sent = commands.Sent();
    ASSERT_EQ(sent.back().Command, "erase2");
    EXPECT_LE(sent.back().At - entered, 100u);
}

TEST(WorkerClock, EraseWaitsUntilTheTickCountReachesTwentySecondsAfterBoot) {
    TDirectUiThread ui;
    TFakeClock clock{5000};
    TRecordingCommands commands{clock};
    TRecordingView view;
    TFlashRun run{ui, "205", 1};
    TMyThr worker{run, commands, 1, view, ui, clock};
    run.SetState(ssErase1);
    while (commands.Sent().empty()) {
        clock.Sleep(worker.NextSleep());
        worker.Turn();
    }
    EXPECT_GE(commands.Sent()[0].At, 20000u);
}

TEST(WorkerClock, PacingHoldsAcrossTheTickCountWrap) {
    TDirectUiThread ui;
    TFakeClock clock{0xFFFFFFFFu - 10000};
    TRecordingCommands commands{clock};
    TRecordingView view;
    TFlashRun run{ui, "205", 1};
    TMyThr worker{run, commands, 1, view, ui, clock};
    run.SetState(ssErase1);
    while (commands.Sent().size() < 3) {
        clock.Sleep(worker.NextSleep());
        worker.Turn();
    }
    const auto sent = commands.Sent();
    EXPECT_GT(sent[0].At, sent[1].At);  // the clock wrapped in between
    EXPECT_GE(static_cast<std::uint32_t>(sent[1].At - sent[0].At), 20000u);
    EXPECT_LT(static_cast<std::uint32_t>(sent[1].At - sent[0].At), 20200u);
    EXPECT_GE(static_cast<std::uint32_t>(sent[2].At - sent[1].At), 20000u);
    EXPECT_EQ(run.State(), ssErase1);
}

TEST_F(WorkerFixture, RecordsGoOutInOrderAndEachIsRepeatedAtMostEveryHundredMs) {
    run.SetState(ssEraseDone);
    int sendsOfRecord1 = 0;
    commands.OnSend = [&](const std::string& c) {
        // Record 1 is acknowledged only on its third send; the others at once.
        if (c == "record1" && ++sendsOfRecord1 < 3) {
            return;
        }
        if (c.rfind("record", 0) == 0) {
            run.MoveState(ssWriteRecord, ssRecordAcked);
        }
        if (c == "end") {
            run.MoveState(ssWriteEnd, ssFinalize);
        }
    };
    StepUntil(ssDone);
    std::vector<std::string> order;
    std::vector<std::uint32_t> record1At;
    for (const auto& s : commands.Sent()) {
        order.push_back(s.Command);
        if (s.Command == "record1") {
            record1At.push_back(s.At);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"write-start", "record0", "record1", "record1",
                                               "record1", "record2", "end", "final"}));
    ASSERT_EQ(record1At.size(), 3u);
    EXPECT_GE(record1At[1] - record1At[0], 100u);
    EXPECT_GE(record1At[2] - record1At[1], 100u);
    EXPECT_EQ(view.Updates(), (std::vector<std::string>{"program-step", "success"}));
    EXPECT_EQ(run.FRecordIndex.load(), 3);  // the bar stays full
    EXPECT_EQ(worker.Pause(), 200u);
}

// Each command's repeats, paced by the line: its frame's bytes take bytes x 10 / 9600 s
// (rounded up to whole ms), and the repeat comes 100 ms (an erase: 20 s) after that.
// Worked by hand: 11 bytes 11.46 -> 12 ms; 266 bytes 277.08 -> 278 ms; 13 bytes (request
// and probe) 13.54 -> 14 ms; 7 bytes 7.29 -> 8 ms; 6 bytes 6.25 -> 7 ms.
struct TPacingRow {
    const char* name;
    TFlashState start;
    const char* command;
    int turnsToFirst;  // the first send goes out on this turn, not before
    std::int32_t recordFrameBytes;
    std::uint32_t writeMilliseconds;  // how long the port's write takes
    std::uint32_t gap;                // between one send and its repeat, exactly
    std::uint32_t pause;              // the state's pause
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const TPacingRow& Row, std::ostream* Os) { *Os << Row.name; }
};

class WorkerPacing : public WorkerFixture, public ::testing::WithParamInterface<TPacingRow> {};

TEST_P(WorkerPacing, RepeatsComeOnTheLinesTimeNoEarlierAndNoLater) {
    const TPacingRow& row = GetParam();
    commands.RecordFrameBytes = row.recordFrameBytes;
    commands.WriteMilliseconds = row.writeMilliseconds;
    run.SetState(row.start);
    for (int turn = 1; turn < row.turnsToFirst; ++turn) {
        Step();
        ASSERT_EQ(commands.Count(row.command), 0) << "turn " << turn;
    }
    Step();
    ASSERT_EQ(commands.Count(row.command), 1);
    for (int i = 0; i < 100000 && commands.Count(row.command) < 3; ++i) {
        Step();
    }
    std::vector<std::uint32_t> at;
    for (const auto& s : commands.Sent()) {
        ASSERT_EQ(s.Command, row.command);
        at.push_back(s.At);
    }
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[1] - at[0], row.gap);
    EXPECT_EQ(at[2] - at[1], row.gap);
    EXPECT_EQ(worker.Pause(), row.pause);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WorkerPacing,
    ::testing::Values(TPacingRow{"ShortRecord", ssWriteInit, "record0", 2, 11, 0, 112, 20},
                      TPacingRow{"FullRecord", ssWriteInit, "record0", 2, 266, 0, 378, 20},
                      // A write that returns only after 500 ms may have held the bytes that long.
                      TPacingRow{"RecordWhoseWriteWaits", ssWriteInit, "record0", 2, 11, 500, 600,
                                 20},
                      TPacingRow{"EndOfWrite", ssWriteEnd, "end", 1, 11, 0, 108, 100},
                      TPacingRow{"Identify", ssIdentify, "identify", 1, 11, 0, 114, 100},
                      TPacingRow{"LoaderEntry", ssLoaderProbe, "loader-entry", 1, 11, 0, 114, 20},
                      TPacingRow{"Erase", ssLoaderFound, "erase1", 2, 11, 0, 20007, 20}),
    [](const auto& row) { return std::string(row.param.name); });

// A write returns while its bytes wait in the adapter: a repeat holds the line for the
// frames written after it, and their repeats wait until those have left. Worked by hand:
// a 266-byte frame is 278 ms on the line, so record 1, written while record 0's repeat
// still goes out, leaves 278 + 278 ms after that repeat and is repeated 100 ms later.
TEST_F(WorkerFixture, ARepeatHoldsBackTheRepeatsOfTheRecordsWrittenAfterIt) {
    commands.RecordFrameBytes = 266;
    run.SetState(ssWriteInit);
    AcknowledgeRecordsOnSend([](const std::string&) { return 2; });  // each on its second send
    StepUntilSent("record1", 2);
    auto at = SendTimes();
    ASSERT_EQ(at["record0"].size(), 2u);
    ASSERT_EQ(at["record1"].size(), 2u);
    const std::uint32_t repeat0 = at["record0"][1];
    EXPECT_EQ(repeat0 - at["record0"][0], 378u);
    ASSERT_LT(at["record1"][0] - repeat0, 278u);  // written behind record 0's repeat
    EXPECT_EQ(at["record1"][1] - repeat0, 278u + 278u + 100u);
}

// On a line faster than the slowest one the device answers each 266-byte record before
// its 278 ms can have passed. Each answer shows that the bytes have left: the record that
// goes unanswered is repeated 278 + 100 ms after its own send, not after the line time of
// every record before it.
struct FastLineWorker : WorkerFixture {
    FastLineWorker() : WorkerFixture(8) {}
};

TEST_F(FastLineWorker, AnAnswerShowsTheLineFreeSoTheNextRepeatWaitsOnlyForItsOwnRecord) {
    commands.RecordFrameBytes = 266;
    run.SetState(ssWriteInit);
    // Records 0 to 6 are answered at once, record 7 on its second send.
    AcknowledgeRecordsOnSend([](const std::string& c) { return c == "record7" ? 2 : 1; });
    StepUntilSent("record7", 2);
    auto at = SendTimes();
    ASSERT_EQ(at["record6"].size(), 1u);
    ASSERT_EQ(at["record7"].size(), 2u);
    ASSERT_LT(at["record7"][0] - at["record0"][0], 7u * 278u);  // faster than the line model
    EXPECT_EQ(at["record7"][1] - at["record7"][0], 278u + 100u);
}

// The same for the end of write after eight records answered at once: its repeat comes
// 100 ms after its own 7 bytes (8 ms), not after the line time of the records.
TEST_F(FastLineWorker, EndOfWriteAfterAnsweredRecordsWaitsOnlyForItsOwnBytes) {
    commands.RecordFrameBytes = 266;
    run.SetState(ssWriteInit);
    AcknowledgeRecordsOnSend([](const std::string&) { return 1; });
    StepUntilSent("end", 2);
    auto at = SendTimes();
    ASSERT_EQ(at["record7"].size(), 1u);
    ASSERT_EQ(at["end"].size(), 2u);
    ASSERT_LT(at["end"][0] - at["record0"][0], 8u * 278u);  // faster than the line model
    EXPECT_EQ(at["end"][1] - at["end"][0], 8u + 100u);
}

// The end of write, sent while the last record's repeat still goes out, is repeated only
// 100 ms after its own 7 bytes (8 ms) have followed those 266 (278 ms).
TEST_F(WorkerFixture, EndOfWriteWrittenBehindARepeatIsRepeatedAfterBoth) {
    commands.RecordFrameBytes = 266;
    run.SetState(ssWriteInit);
    AcknowledgeRecordsOnSend([](const std::string&) { return 2; });
    StepUntilSent("end", 2);
    auto at = SendTimes();
    ASSERT_EQ(at["record2"].size(), 2u);
    ASSERT_EQ(at["end"].size(), 2u);
    const std::uint32_t lastRepeat = at["record2"][1];
    ASSERT_LT(at["end"][0] - lastRepeat, 278u);  // written behind the repeat
    EXPECT_EQ(at["end"][1] - lastRepeat, 278u + 8u + 100u);
}

TEST_F(WorkerFixture, UnacknowledgedRecordFailsAfterItsTwelfthSend) {
    run.SetState(ssWriteStart);
    StepUntil(ssFailed);
    EXPECT_EQ(commands.Count("record0"), 12);
    EXPECT_EQ(commands.Count("record1"), 0);
    EXPECT_EQ(run.FRecordIndex.load(), 0);
    EXPECT_EQ(portCloses, 1);
}

TEST_F(WorkerFixture, EndOfWriteFailsAfterItsTwelfthCommand) {
    run.SetState(ssWriteEnd);
    StepUntil(ssFailed);
    EXPECT_EQ(commands.Count("end"), 12);
    EXPECT_EQ(run.ErrorText(), kWriteEndFailedText);
}

TEST_F(WorkerFixture, StopWhileTheFinalCommandIsSentShowsNoSuccess) {
    run.SetState(ssFinalize);
    commands.OnSend = [&](const std::string& c) {
        if (c == "final") {
            run.SetState(ssRestart);  // the user's Stop (or a signal), while the worker sends
        }
    };
    Step();
    EXPECT_EQ(run.State(), ssRestart);
    EXPECT_TRUE(view.Updates().empty());
}

TEST_F(WorkerFixture, FinalCommandAcknowledgedWhileItIsSentShowsTheSuccessOnce) {
    run.SetState(ssFinalize);
    commands.OnSend = [&](const std::string& c) {
        if (c == "final") {
            run.MoveState(ssFinalize, ssDone);  // the receive path, before the worker moves
        }
    };
    Step();
    Step();
    EXPECT_EQ(run.State(), ssDone);
    EXPECT_EQ(view.Updates(), std::vector<std::string>{"success"});
}

TEST_F(WorkerFixture, FinalCommandThatCannotBeWrittenFailsTheRun) {
    run.SetState(ssFinalize);
    commands.FinalWritten = false;
    Step();
    EXPECT_EQ(run.State(), ssFailed);
    EXPECT_EQ(run.ErrorText(), "Nie udało się wysłać końcowego polecenia do urządzenia!");
    EXPECT_EQ(portCloses, 1);
    EXPECT_TRUE(view.Updates().empty());
    Step();
    EXPECT_EQ(commands.Count("final"), 1);  // sent once, never repeated
}

struct EmptyImageWorker : WorkerFixture {
    EmptyImageWorker() : WorkerFixture(0) {}
};

TEST_F(EmptyImageWorker, GoesStraightToTheEndOfWriteCommand) {
    run.SetState(ssWriteStart);
    StepUntil(ssWriteEnd);
    Step();
    std::vector<std::string> order;
    for (const auto& s : commands.Sent()) {
        order.push_back(s.Command);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"write-start", "end"}));
}

TEST_F(WorkerFixture, StopInTheMiddleOfATurnDropsThatTurnsTransition) {
    run.SetState(ssWriteStart);
    commands.OnSend = [&](const std::string& c) {
        if (c == "write-start") {
            run.SetState(ssRestart);  // the user's Stop, while the worker sends
        }
    };
    Step();
    EXPECT_EQ(run.State(), ssRestart);
    EXPECT_EQ(run.FRecordIndex.load(), -1);
    Step();
    EXPECT_EQ(run.State(), ssDipSwitch);
}

TEST_F(WorkerFixture, ReplyRacingTheFailureOfTheSameStateWinsWhenFirst) {
    run.SetState(ssErase1);
    int erases = 0;
    commands.OnSend = [&](const std::string& c) {
        // The fifth command's acknowledgement lands before the worker counts it.
        if (c == "erase1" && ++erases == 5) {
            run.MoveState(ssErase1, ssErase1Done);
        }
    };
    StepUntil(ssErase2);
    EXPECT_EQ(portCloses, 0);
}

TEST_F(WorkerFixture, ReplyAfterTheFailureIsDropped) {
    run.SetState(ssErase1);
    StepUntil(ssFailed);
    run.MoveState(ssErase1, ssErase1Done);
    EXPECT_EQ(run.State(), ssFailed);
}

TEST(WorkerThread, HandsItsViewUpdatesOverAndStopsWhileTheUiThreadServes) {
    TMainQueue ui;
    TFakeClock clock;
    clock.RealPauseMicros = 200;
    TRecordingCommands commands{clock};
    TRecordingView view;
    TFlashRun run{ui, "205", 2};
    TMyThr worker{run, commands, 2, view, ui, clock};
    worker.Start();
    ASSERT_TRUE(ui.RunUntil([&] { return run.State() == ssDipSwitch; }, std::chrono::seconds(5)));
    run.SetState(ssLoaderFound);
    ASSERT_TRUE(ui.RunUntil([&] { return run.State() == ssErase1; }, std::chrono::seconds(5)));
    // Shutdown must serve the hand-overs that the worker is waiting for meanwhile.
    run.SetState(ssRestart);
    worker.Shutdown();
    EXPECT_EQ(view.Updates().front(), "reset");
    EXPECT_EQ(view.Updates()[1], "erase-step");
}

// A stop cuts the worker's pause short: a run that has ended is not held up by the 200 ms
// (here: a minute) that the worker would otherwise sleep first. The clock's pauses end on
// the wake only, bounded by a minute that a passing test never reaches.
TEST(WorkerThread, AStopWakesTheWorkerFromItsPause) {
    struct TWaitingClock final : TClock {
        std::uint32_t TickCount() override { return 0; }
        void Sleep(std::uint32_t) override { TWakeup().WaitFor(60'000); }
        void SleepUnlessWoken(std::uint32_t, TWakeup& Wake) override {
            Wake.WaitFor(60'000);
            EndedByWake = Wake.Woken();
        }
        std::atomic<bool> EndedByWake{false};
    } clock;
    TMainQueue ui;
    TFakeClock commandClock;
    TRecordingCommands commands{commandClock};
    TRecordingView view;
    TFlashRun run{ui, "205", 2};
    TMyThr worker{run, commands, 2, view, ui, clock};
    worker.Start();
    worker.Shutdown();
    EXPECT_TRUE(clock.EndedByWake.load());
}

}  // namespace
}  // namespace zov
