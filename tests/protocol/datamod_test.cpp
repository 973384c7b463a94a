#include "protocol/datamod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "device_answer.h"
#include "handover/main_queue.h"
#include "support/direct_ui_thread.h"
#include "support/pty_pair.h"
#include "support/recording_log.h"

namespace zov {
namespace {

using test::AnswerFrame;
using test::BytesOfTrace;
using test::DescramblePayload;

// The run as the receive path sees it: a state and what was handed over.
class TFakeRun final : public TReplyTarget {
  public:
    TFlashState Current = ssIdentify;
    std::vector<std::string> Calls;
    TBytes LastVersionFrame;

    TFlashState State() const override { return Current; }
    void MoveState(TFlashState From, TFlashState To) override {
        Calls.push_back(std::string("move ") + FlashStateName(From) + "->" + FlashStateName(To));
        if (Current == From) {
            Current = To;
        }
    }
    void HandleVersionReply(const std::uint8_t* Frame, std::int32_t Length) override {
        Calls.push_back("version");
        LastVersionFrame.assign(Frame, Frame + Length);
    }
    void HandleLoaderReply(TFlashState From) override {
        Calls.push_back(std::string("loader from ") + FlashStateName(From));
    }
};

using test::HexBytes;

TLDane MakeRecord(std::uint16_t key, const TBytes& data, std::uint16_t address) {
    // The record as the device receives it, from its key on.
    const TBytes frame = test::SimRecord(key, address, data).Request;
    TLDane record;
    record.Key = key;
    record.Address = address;
    record.RawBytes.assign(frame.begin() + kScrambledHeaderLength, frame.end());
    record.Length = static_cast<std::uint16_t>(record.RawBytes.size());
    return record;
}

struct DataModFixture : ::testing::Test {
    test::TDirectUiThread ui;
    test::TRecordingLog log;
    TFakeRun run;
    TRecordList records = {MakeRecord(0x1234, {1, 2, 3, 4}, 0x0100),
                           MakeRecord(0x1234, {9, 9}, 0x0200),
                           MakeRecord(0xBEEF, TBytes(256, 0xA5), 0x0300)};
    TDataMod dataMod{ui, log, records, run, 12345};

    std::vector<TBytes> SentFrames() const {
        std::vector<TBytes> frames;
        for (const auto& line : log.Lines()) {
            if (line.rfind("TX:", 0) == 0) {
                frames.push_back(BytesOfTrace(line));
            }
        }
        return frames;
    }
    TBytes ExpectedBytes() const {
        const auto e = dataMod.Expected();
        return TBytes(e.Bytes.begin(), e.Bytes.begin() + e.Length);
    }
    void Receive(const TBytes& bytes) {
        dataMod.AcceptChunk(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
};

TEST_F(DataModFixture, SendIdentifyWritesTheVersionRequestThenTheProbe) {
    dataMod.SendIdentify();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "TX:FF FF 00 80 7E ");
    EXPECT_EQ(lines[1].rfind("fndZov --- wOczek ", 0), 0u);
    const TBytes probe = BytesOfTrace(lines[2]);
    ASSERT_EQ(probe.size(), 8u);
    EXPECT_EQ(TBytes(probe.begin(), probe.begin() + 3), (TBytes{0xEE, 0xEE, 0x00}));
    const auto plain = DescramblePayload(probe);
    EXPECT_EQ(plain.Payload, TBytes(kLoaderProbe.begin(), kLoaderProbe.end()));
    // The device answers with the probe reversed, continuing the request's state.
    const TBytes answer = AnswerFrame(probe, plain.StateAfter, {0x96, 0xC3, 0x5A});
    EXPECT_EQ(TBytes(answer.begin() + 5, answer.end()), ExpectedBytes());
    EXPECT_EQ(lines[1], "fndZov --- wOczek " + HexBytes(ExpectedBytes()));
}

TEST_F(DataModFixture, SendLoaderEntryTracesTheExpectedReplyLast) {
    dataMod.SendLoaderEntry();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "TX:FF FF 02 0E 0E ");
    EXPECT_EQ(BytesOfTrace(lines[1]).size(), 8u);
    EXPECT_EQ(lines[2].rfind(" --- wOczek ", 0), 0u);
    EXPECT_EQ(dataMod.Expected().Length, 3);
}

TEST_F(DataModFixture, ProbeExpectationIsTheSameForIdentifyAndLoaderEntryWithOneKey) {
    // Two modules with the same seed draw the same key for their first probe.
    test::TRecordingLog otherLog;
    TDataMod other{ui, otherLog, records, run, 12345};
    dataMod.SendIdentify();
    other.SendLoaderEntry();
    EXPECT_EQ(dataMod.Expected().Bytes, other.Expected().Bytes);
}

struct CommandCase {
    const char* name;
    void (*send)(TDataMod&);
    TBytes payload;
    TBytes answer;
    std::size_t expectedFrom;  // index in answer where the expected bytes begin
};

class CommandTest : public DataModFixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, FrameAndExpectedReplyMatchTheDevice) {
    const auto& c = GetParam();
    c.send(dataMod);
    const auto frames = SentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 5 + c.payload.size());
    const auto plain = DescramblePayload(frames[0]);
    EXPECT_EQ(plain.Payload, c.payload);
    const TBytes answer = AnswerFrame(frames[0], plain.StateAfter, c.answer);
    EXPECT_EQ(TBytes(answer.begin() + 5 + static_cast<long>(c.expectedFrom), answer.end()),
              ExpectedBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    ::testing::Values(
        CommandCase{"erase1", [](TDataMod& d) { d.SendErase(1); }, {0x01}, {0x01, 0x03}, 1},
        CommandCase{"erase2", [](TDataMod& d) { d.SendErase(2); }, {0x02}, {0x02, 0x03}, 1},
        CommandCase{"start", [](TDataMod& d) { d.SendWriteStart(); }, {0x12}, {0x12}, 0},
        CommandCase{"end", [](TDataMod& d) { d.SendEnd(); }, {0x45, 0x4E}, {0x45, 0x4E}, 0},
        CommandCase{"final", [](TDataMod& d) { d.SendFinalize(); }, {0x10}, {0x10}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DataModFixture, FinalCommandIsAlwaysTheSame) {
    dataMod.SendFinalize();
    dataMod.SendFinalize();
    const auto frames = SentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(frames[0][3], kFinalCommandSeed >> 8);
    EXPECT_EQ(frames[0][4], kFinalCommandSeed & 0xFF);
}

TEST_F(DataModFixture, FinalCommandOnALineThatFailsTheWriteReportsIt) {
    EXPECT_FALSE(dataMod.SendFinalize());  // the port is not open: the write fails
    EXPECT_EQ(SentFrames().size(), 1u);    // it was still traced as sent
}

TEST(DataModLine, FinalCommandWrittenWholeReportsIt) {
    test::TPtyPair pty;
    test::TDirectUiThread ui;
    test::TRecordingLog log;
    TFakeRun run;
    TRecordList records;
    TDataMod dataMod{ui, log, records, run, 1};
    dataMod.Comm.DeviceName = pty.TerminalPath();
    ASSERT_TRUE(dataMod.Comm.Connect());
    EXPECT_TRUE(dataMod.SendFinalize());
    EXPECT_EQ(pty.Receive(6, std::chrono::seconds(5)).size(), 6u);
    dataMod.Comm.Disconnect();
}

int ReceivedLines(const test::TRecordingLog& log) {
    const auto lines = log.Lines();
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("RX:", 0) == 0; }));
}

// The windows destroy the data module without closing its port first.
TEST(DataModLifetime, DestroyedWithThePortOpenAndBytesArrivingClosesThePortFirst) {
    using namespace std::chrono_literals;
    TMainQueue ui;
    test::TPtyPair pty;
    test::TRecordingLog log;
    TFakeRun run;
    run.Current = ssWriteRecord;
    TRecordList records;
    auto dataMod = std::make_unique<TDataMod>(ui, log, records, run, 7);
    dataMod->Comm.DeviceName = pty.TerminalPath();
    ASSERT_TRUE(dataMod->Comm.Connect());
    dataMod->SendWriteStart();  // something to match against
    std::atomic<bool> stop{false};
    std::thread device([&] {
        // Scrambled frames and noise, without a pause: a dispatch is always near.
        while (!stop) {
            pty.Send({0xEE, 0xEE, 0x00, 0x12, 0x34, 0x55, 0x01, 0x02});
            std::this_thread::sleep_for(200us);
        }
    });
    const bool receiving = ui.RunUntil([&] { return ReceivedLines(log) >= 5; }, 5s);
    const auto started = std::chrono::steady_clock::now();
    dataMod.reset();
    const auto took = std::chrono::steady_clock::now() - started;
    const int linesAtEnd = ReceivedLines(log);
    ui.RunUntil([] { return false; }, 100ms);  // anything left queued would run now
    stop = true;
    device.join();
    ASSERT_TRUE(receiving);
    EXPECT_LT(took, 10s);  // the event thread was stopped, not waited out (40 s)
    EXPECT_EQ(ReceivedLines(log), linesAtEnd);
    // The port was let go: another component takes it at once.
    TComm64 next(ui);
    next.DeviceName = pty.TerminalPath();
    EXPECT_TRUE(next.Connect());
}

TEST_F(DataModFixture, RecordIsForwardedAsStoredAndTracedWithItsIndex) {
    dataMod.SendRecord(2);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const TBytes frame = BytesOfTrace(lines[0]);
    ASSERT_EQ(frame.size(), records[2].RawBytes.size() + 5);
    EXPECT_EQ(TBytes(frame.begin(), frame.begin() + 5), (TBytes{0xEE, 0xEE, 0x00, 0xBE, 0xEF}));
    EXPECT_TRUE(
        std::equal(records[2].RawBytes.begin(), records[2].RawBytes.end(), frame.begin() + 5));
    EXPECT_EQ(lines[1].rfind("2 --- wOczek ", 0), 0u);
    const TBytes ack = AnswerFrame(frame, 0xBEEF, {0x4F, 0x01});
    EXPECT_EQ(ExpectedBytes(), TBytes(ack.begin() + 5, ack.end()));
}

// Known answers from the definition (K = 0x4D), worked by a separate script that
// scrambles the payload from the frame's key and the answer from the state after it:
//   final command, key 0x2F71: frame EE EE 00 2F 71 2E, expected answer 9C
//   record acknowledgement "O" 1 from key 0x1234: 8A CB; from key 0xBEEF: DE EA
// By hand for the final command: c = 0x10 + 0x4D - 0x2F = 0x2E; S = 0x2F71 + 0x2E = 0x2F9F,
// rol 0x5F3E, not 0xA0C1, swap 0xC1A0; answer c = 0x10 + 0x4D - 0xC1 = 0x9C.
TEST_F(DataModFixture, FinalCommandAndItsAnswerAreKnown) {
    run.Current = ssFinalize;
    dataMod.SendFinalize();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"TX:EE EE 00 2F 71 2E "});
    EXPECT_EQ(ExpectedBytes(), TBytes{0x9C});
    Receive({0xEE, 0xEE, 0x00, 0x2F, 0x71, 0x9C});
    EXPECT_EQ(run.Current, ssDone);
}

struct RecordAckCase {
    std::int32_t index;
    TBytes answer;  // the device's whole reply frame
};

class RecordAckKnownAnswer : public DataModFixture,
                             public ::testing::WithParamInterface<RecordAckCase> {};

TEST_P(RecordAckKnownAnswer, ExpectedAnswerIsScrambledFromTheRecordKey) {
    const auto& c = GetParam();
    run.Current = ssWriteRecord;
    dataMod.SendRecord(c.index);
    EXPECT_EQ(ExpectedBytes(), TBytes(c.answer.begin() + 5, c.answer.end()));
    Receive(c.answer);
    EXPECT_EQ(run.Current, ssRecordAcked);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecordAckKnownAnswer,
    ::testing::Values(RecordAckCase{0, {0xEE, 0xEE, 0x00, 0x12, 0x34, 0x8A, 0xCB}},
                      RecordAckCase{2, {0xEE, 0xEE, 0x00, 0xBE, 0xEF, 0xDE, 0xEA}}));

TEST_F(DataModFixture, RecordsWithTheSameKeyExpectTheSameAnswer) {
    dataMod.SendRecord(0);
    const TBytes first = ExpectedBytes();
    dataMod.SendRecord(1);
    EXPECT_EQ(ExpectedBytes(), first);
}

// Seeds whose first draw meets an end of 0..0xFFFE (std::mt19937 and libstdc++'s
// uniform_int_distribution, found by a separate search). Over 0..0xFFFF the first seed
// draws 0xFFFF; over 1..0xFFFE the second never draws 0.
class KeyRangeEnd : public ::testing::TestWithParam<std::pair<std::uint32_t, std::uint16_t>> {};

TEST_P(KeyRangeEnd, IsDrawn) {
    const auto [seed, key] = GetParam();
    test::TDirectUiThread ui;
    test::TRecordingLog log;
    TFakeRun run;
    TRecordList records;
    TDataMod dataMod{ui, log, records, run, seed};
    dataMod.SendWriteStart();
    const TBytes frame = BytesOfTrace(log.Lines().at(0));
    ASSERT_GE(frame.size(), 5u);
    EXPECT_EQ(frame[3] << 8 | frame[4], key);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyRangeEnd,
                         ::testing::Values(std::pair<std::uint32_t, std::uint16_t>{91519, 0xFFFE},
                                           std::pair<std::uint32_t, std::uint16_t>{111281,
                                                                                   0x0000}));

TEST_F(DataModFixture, RandomKeysStayBelowFFFF) {
    for (int i = 0; i < 2000; ++i) {
        dataMod.SendWriteStart();
    }
    for (const auto& frame : SentFrames()) {
        EXPECT_LT(frame[3] << 8 | frame[4], 0xFFFF);
    }
}

// Seeds whose first key drawn is one whose answer holds FF FF (std::mt19937 and
// libstdc++'s uniform_int_distribution over 0..0xFFFE, found by a separate search; the
// keys come from the script behind CommandAnswerKeys).
struct TUnreadableFirstKey {
    const char* name;
    void (*send)(TDataMod&);
    std::uint32_t seed;
    std::uint16_t unreadableKey;
    TBytes answer;  // plain, as the loader answers
};

class FirstKeyUnreadable : public ::testing::TestWithParam<TUnreadableFirstKey> {};

TEST_P(FirstKeyUnreadable, IsDrawnAgainSoThatTheAnswerCanBeMatched) {
    const auto& c = GetParam();
    test::TDirectUiThread ui;
    test::TRecordingLog log;
    TFakeRun run;
    TRecordList records;
    TDataMod dataMod{ui, log, records, run, c.seed};
    c.send(dataMod);
    TBytes frame;
    for (const auto& line : log.Lines()) {
        if (line.rfind("TX:EE", 0) == 0) {
            frame = BytesOfTrace(line);
        }
    }
    ASSERT_GE(frame.size(), 5u);
    const std::uint16_t key = static_cast<std::uint16_t>(frame[3] << 8 | frame[4]);
    EXPECT_NE(key, c.unreadableKey);
    const auto plain = DescramblePayload(frame);
    const TBytes reply = AnswerFrame(frame, plain.StateAfter, c.answer);
    const TBytes sync = {0xFF, 0xFF};
    EXPECT_TRUE(std::search(reply.begin(), reply.end(), sync.begin(), sync.end()) == reply.end())
        << HexBytes(reply);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FirstKeyUnreadable,
    ::testing::Values(
        TUnreadableFirstKey{
            "erase1", [](TDataMod& d) { d.SendErase(1); }, 45831, 0x139D, {0x01, 0x03}},
        TUnreadableFirstKey{
            "erase2", [](TDataMod& d) { d.SendErase(2); }, 56768, 0xF7FF, {0x02, 0x03}},
        TUnreadableFirstKey{
            "start", [](TDataMod& d) { d.SendWriteStart(); }, 102351, 0x8FFF, {0x12}},
        TUnreadableFirstKey{"end", [](TDataMod& d) { d.SendEnd(); }, 133897, 0xBE78, {0x45, 0x4E}}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- receive side ----

TBytes VersionReply(std::uint8_t d1, std::uint8_t d2, std::uint8_t d3) {
    return test::SimVersionReply({d1, d2, d3}, 0);
}

TEST_F(DataModFixture, NoiseIsHeldUpToEightyBytes) {
    Receive(TBytes(80, 0x11));
    EXPECT_EQ(dataMod.RxCount(), 80);
    Receive({0x11});
    EXPECT_EQ(dataMod.RxCount(), 0);
}

TEST_F(DataModFixture, VersionReplyAfterNoiseIsRecognised) {
    TBytes bytes = {0x01, 0x02, 0x03};
    const TBytes reply = VersionReply(2, 0, 5);
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    Receive(bytes);
    EXPECT_EQ(run.Calls, std::vector<std::string>{"version"});
    EXPECT_EQ(run.LastVersionFrame, reply);
    EXPECT_EQ(dataMod.RxCount(), 0);
}

TEST_F(DataModFixture, PlainFrameInTwoChunksIsRecognisedWhenComplete) {
    const TBytes reply = VersionReply(2, 0, 5);
    Receive(TBytes(reply.begin(), reply.begin() + 6));
    EXPECT_TRUE(run.Calls.empty());
    EXPECT_EQ(dataMod.RxCount(), 6);
    Receive(TBytes(reply.begin() + 6, reply.end()));
    EXPECT_EQ(run.Calls, std::vector<std::string>{"version"});
}

TEST_F(DataModFixture, WrongChecksumEmptiesTheBufferAndCallsNothing) {
    TBytes reply = VersionReply(2, 0, 5);
    reply[9] ^= 0x01;
    Receive(reply);
    EXPECT_TRUE(run.Calls.empty());
    EXPECT_EQ(dataMod.RxCount(), 0);
}

// The plain-frame rules of the receive path, in ssIdentify; checksums summed by hand.
struct PlainFrameCase {
    const char* name;
    TBytes bytes;
    std::vector<std::string> calls;
    std::int32_t heldAfter;
};

class PlainFrameRules : public DataModFixture,
                        public ::testing::WithParamInterface<PlainFrameCase> {};

TEST_P(PlainFrameRules, AreAppliedFromTheSyncOn) {
    const auto& c = GetParam();
    Receive(c.bytes);
    EXPECT_EQ(run.Calls, c.calls);
    EXPECT_EQ(dataMod.RxCount(), c.heldAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainFrameRules,
    ::testing::Values(
        // Fewer than 5 bytes from the sync: wait.
        PlainFrameCase{"four_bytes_wait", {0x33, 0xFF, 0xFF, 0x01, 0x06}, {}, 5},
        // Length byte 0 makes the frame invalid: everything held is dropped.
        PlainFrameCase{"length_zero_drops", {0x33, 0xFF, 0xFF, 0x01, 0x00, 0x7E, 0x7E}, {}, 0},
        // L = 6 needs 10 bytes from the sync; 9 are held.
        PlainFrameCase{
            "incomplete_waits", {0xFF, 0xFF, 0x01, 0x06, 0x80, 0x00, 0x02, 0x00, 0x05}, {}, 9},
        // L = 1: the byte at offset 4 is the checksum, FF + FF + 01 + 01 = 0x200 -> 00.
        PlainFrameCase{"length_one_consumed", {0xFF, 0xFF, 0x01, 0x01, 0x00}, {}, 0},
        // L = 1 whose checksum happens to be 0x80 (FF + FF + 81 + 01 = 0x280): handed over
        // as a version reply of 5 bytes; interpreting it is the run's business.
        PlainFrameCase{"length_one_checksum_80", {0xFF, 0xFF, 0x81, 0x01, 0x80}, {"version"}, 0},
        // Another reply code with a good checksum (FF + FF + 00 + 02 + 41 = 0x241 -> 41) is
        // consumed and calls nothing.
        PlainFrameCase{"other_code_consumed", {0xFF, 0xFF, 0x00, 0x02, 0x41, 0x41, 0x99}, {}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DataModFixture, VersionReplyOutsideIdentificationIsConsumedWithoutEffect) {
    run.Current = ssErase1;
    Receive(VersionReply(2, 0, 5));
    EXPECT_TRUE(run.Calls.empty());
    EXPECT_EQ(dataMod.RxCount(), 0);
}

TEST_F(DataModFixture, PlainSyncTakesPrecedenceOverAnEarlierScrambledOne) {
    dataMod.SendIdentify();
    const auto probe = SentFrames()[1];
    const auto plain = DescramblePayload(probe);
    TBytes bytes = AnswerFrame(probe, plain.StateAfter, {0x96, 0xC3, 0x5A});
    const TBytes reply = VersionReply(2, 0, 5);
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    Receive(bytes);
    EXPECT_EQ(run.Calls, std::vector<std::string>{"version"});
}

TEST_F(DataModFixture, LoaderAnswerInIdentificationIsHandedOver) {
    dataMod.SendIdentify();
    const auto probe = SentFrames()[1];
    Receive(AnswerFrame(probe, DescramblePayload(probe).StateAfter, {0x96, 0xC3, 0x5A}));
    EXPECT_EQ(run.Calls, std::vector<std::string>{"loader from ssIdentify"});
}

// A trace that nobody reads (zovflash without --trace) is not even made: formatting each
// frame as hex text was most of the work a record cost in user space.
TEST_F(DataModFixture, ALogThatDropsItsLinesGetsNoneAndTheExchangeStillWorks) {
    test::TRecordingLog dropping;
    dropping.Want = false;
    TDataMod quiet{ui, dropping, records, run, 12345};
    dataMod.SendIdentify();  // the same seed: this trace shows what the quiet module sends
    const auto probe = SentFrames()[1];
    quiet.SendIdentify();
    const TBytes answer =
        AnswerFrame(probe, DescramblePayload(probe).StateAfter, {0x96, 0xC3, 0x5A});
    quiet.AcceptChunk(answer.data(), static_cast<std::int32_t>(answer.size()));
    EXPECT_EQ(run.Calls, std::vector<std::string>{"loader from ssIdentify"});
    EXPECT_TRUE(dropping.Lines().empty());
}

TEST_F(DataModFixture, EraseAnswerMovesOnlyFromItsOwnState) {
    run.Current = ssErase1;
    dataMod.SendErase(1);
    const auto frame = SentFrames()[0];
    const TBytes answer = AnswerFrame(frame, DescramblePayload(frame).StateAfter, {0x01, 0x03});
    Receive(answer);
    EXPECT_EQ(run.Current, ssErase1Done);
    // The same answer again (the device answered a repeated command) changes nothing.
    Receive(answer);
    EXPECT_EQ(run.Current, ssErase1Done);
    EXPECT_EQ(run.Calls.size(), 1u);
    EXPECT_EQ(dataMod.RxCount(), 0);
}

TEST_F(DataModFixture, LateDuplicateAcknowledgementDoesNotAcknowledgeTheNextRecord) {
    run.Current = ssWriteRecord;
    dataMod.SendRecord(0);
    dataMod.SendRecord(0);  // repeated: the first answer was late
    const auto frame = SentFrames()[0];
    const TBytes ack = AnswerFrame(frame, records[0].Key, {0x4F, 0x01});
    Receive(ack);
    ASSERT_EQ(run.Current, ssRecordAcked);
    run.Current = ssWriteRecord;  // the worker takes record 1 next
    Receive(ack);                 // the answer to the repeat
    EXPECT_EQ(run.Current, ssWriteRecord);
    EXPECT_EQ(dataMod.RxCount(), 0);  // consumed all the same
}

TEST_F(DataModFixture, WriteStartAnswerDoesNotAcknowledgeTheFirstRecord) {
    dataMod.SendWriteStart();
    const auto frame = SentFrames()[0];
    run.Current = ssWriteRecord;  // the answer was slow; records are now due
    Receive(AnswerFrame(frame, DescramblePayload(frame).StateAfter, {0x12}));
    EXPECT_EQ(run.Current, ssWriteRecord);
    EXPECT_TRUE(run.Calls.empty());
}

TEST_F(DataModFixture, NothingMatchesBeforeTheFirstCommand) {
    Receive({0xEE, 0xEE, 0x00, 0x12, 0x34, 0x56, 0x78});
    EXPECT_TRUE(run.Calls.empty());
    EXPECT_EQ(dataMod.RxCount(), 7);
}

TEST_F(DataModFixture, OverflowDropsTheHeldBytes) {
    // A sync keeps the bytes held (they wait for the expected reply).
    TBytes held = {0xEE, 0xEE};
    held.resize(1000, 0x33);
    Receive(held);
    ASSERT_EQ(dataMod.RxCount(), 1000);
    Receive(TBytes(30, 0x44));
    EXPECT_EQ(dataMod.RxCount(), 30);
}

TEST_F(DataModFixture, ReceivedBytesAreTraced) {
    Receive({0x01, 0xAB});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"RX:01 AB "});
}

// The receive path counts what the port delivered, not what the event announced.
struct ReceivedCountFixture : DataModFixture {
    test::TPtyPair pty;
    TComm64 line{ui};

    void SetUp() override {
        line.DeviceName = pty.TerminalPath();
        line.MonitorEvents = TC32EventType{};  // the test announces the counts itself
        ASSERT_TRUE(line.Connect());
        CommTimeout = 100;  // a read with nothing waiting fails quickly
    }
    void Announce(std::int32_t Count) { dataMod.CommRxCharSignal(line, Count); }
};

TEST_F(ReceivedCountFixture, ShortReadCountsOnlyTheBytesThatCame) {
    pty.Send({0xEE, 0xEE, 0x00, 0x12});
    Announce(10);
    EXPECT_EQ(dataMod.RxCount(), 4);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"RX:EE EE 00 12 "});
}

TEST_F(ReceivedCountFixture, FailedReadAddsNothing) {
    Announce(5);
    EXPECT_EQ(dataMod.RxCount(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ReceivedCountFixture, CountOverTheBufferReadsABufferfulAndLeavesTheRestQueued) {
    TBytes bytes = {0xEE, 0xEE};  // a sync keeps the bytes held
    bytes.resize(1100, 0x33);
    pty.Send(bytes);
    Announce(1100);
    EXPECT_EQ(dataMod.RxCount(), 1024);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].size(), 3u + 3u * 1024u);
    // The 76 bytes left in the port come with the next event: the full buffer makes room.
    Announce(76);
    EXPECT_EQ(dataMod.RxCount(), 76);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1].size(), 3u + 3u * 76u);
}

}  // namespace
}  // namespace zov
