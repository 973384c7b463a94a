#include "protocol/datamod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "device_answer.h"
#include "handover/main_queue.h"
#include "support/ack_keys.h"
#include "support/direct_ui_thread.h"
#include "support/pty_pair.h"
#include "support/recording_log.h"

namespace zov {
namespace {

using test::AnswerFrame;
using test::BytesOfTrace;
using test::DescramblePayload;

using test::HexBytes;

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
        Calls.push_back("version " + HexBytes(TBytes(Frame, Frame + Length)));
        LastVersionFrame.assign(Frame, Frame + Length);
    }
    void HandleLoaderReply(TFlashState From) override {
        Calls.push_back(std::string("loader from ") + FlashStateName(From));
    }
    void HandleRefusal(TFlashState From) override {
        Calls.push_back(std::string("refused in ") + FlashStateName(From));
    }
};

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

TEST_F(DataModFixture, OpensThePortAtNineThousandSixHundredEightNoneOne) {
    EXPECT_EQ(BaudRateValues[static_cast<std::size_t>(dataMod.Comm.BaudRate())], 9600u);
    EXPECT_EQ(DatabitsValues[static_cast<std::size_t>(dataMod.Comm.Databits())], 8u);
    EXPECT_EQ(dataMod.Comm.Parity(), TParity::paNone);
    EXPECT_EQ(dataMod.Comm.Stopbits(), TStopbits::sb1_0);
}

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

// An answer split over two reads whose second fills the receive buffer to its last byte
// is taken whole; one byte more and the bytes held are dropped to make room, the answer's
// first part with them.
class FullBuffer : public DataModFixture, public ::testing::WithParamInterface<int> {};

TEST_P(FullBuffer, HoldsAnAnswerEndingAtItsLastByte) {
    const int total = GetParam();
    run.Current = ssErase1;
    dataMod.SendErase(1);
    const auto frames = SentFrames();
    ASSERT_EQ(frames.size(), 1u);
    const TBytes answer =
        AnswerFrame(frames[0], DescramblePayload(frames[0]).StateAfter, {0x01, 0x03});
    // Bytes before it that wait for more: a scrambled sync, then no frame.
    TBytes first = {0xEE, 0xEE};
    first.resize(static_cast<std::size_t>(total) - answer.size(), 0x33);
    first.insert(first.end(), answer.begin(), answer.begin() + 3);
    Receive(first);
    ASSERT_EQ(dataMod.RxCount(), static_cast<std::int32_t>(first.size()));
    ASSERT_TRUE(run.Calls.empty());
    Receive(TBytes(answer.begin() + 3, answer.end()));
    if (total <= TDataMod::kRxBufferSize) {
        EXPECT_EQ(run.Calls, (std::vector<std::string>{"move ssErase1->ssErase1Done"}));
        EXPECT_EQ(dataMod.RxCount(), 0);
    } else {
        EXPECT_TRUE(run.Calls.empty());
        EXPECT_EQ(dataMod.RxCount(), static_cast<std::int32_t>(answer.size()) - 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Totals, FullBuffer, ::testing::Values(1023, 1024, 1025),
                         [](const auto& row) { return "Bytes" + std::to_string(row.param); });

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
    EXPECT_FALSE(dataMod.SendFinalize().Written);  // the port is not open: the write fails
    EXPECT_EQ(SentFrames().size(), 1u);            // it was still traced as sent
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
    EXPECT_TRUE(dataMod.SendFinalize().Written);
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

// Known answers from the definition (K = 0x4D), worked by a separate script that
// scrambles the payload from the frame's key and the answer from the state after it:
//   final command, key 0x2F71: frame EE EE 00 2F 71 2E, expected answer 9C
//   record acknowledgement "O" 1 from key 0x1234: 8A CB; from key 0xBEEF: DE EA
// By hand for the final command: c = 0x10 + 0x4D - 0x2F = 0x2E; S = 0x2F71 + 0x2E = 0x2F9F,
// rol 0x5F3E, not 0xA0C1, swap 0xC1A0; answer c = 0x10 + 0x4D - 0xC1 = 0x9C.
TEST_F(DataModFixture, FinalCommandAndItsAnswerAreKnown) {
    dataMod.SendFinalize();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"TX:EE EE 00 2F 71 2E "});
    EXPECT_EQ(ExpectedBytes(), TBytes{0x9C});
}

// ---- keys of the run ----

// Known answers from the definition (K = 0x4D), printed by answer_frames.py beside this
// file. The table's records get the run keys below, drawn in this order; record 0's key
// bytes in clear are the two bytes record 2's acknowledgement is recognised by.
constexpr std::uint16_t kRunKey0 = 0x780F;
constexpr std::uint16_t kRunKey1 = 0x5A5A;
constexpr std::uint16_t kRunKey2 = 0x2468;

const TBytes kAckRecord0 = {0xEE, 0xEE, 0x00, 0x78, 0x0F, 0x24, 0xB5};
const TBytes kAckRecord1 = {0xEE, 0xEE, 0x00, 0x5A, 0x5A, 0x42, 0x87};
const TBytes kAckRecord2 = {0xEE, 0xEE, 0x00, 0x24, 0x68, 0x78, 0x0F};
// The same script, for the keys records 0 and 2 have in the file (and kept by earlier
// versions of this test): 0x1234 8A CB, 0xBEEF DE EA.
const TBytes kAckFileKey0 = {0xEE, 0xEE, 0x00, 0x12, 0x34, 0x8A, 0xCB};

// A key source that gives the test's keys in order.
TKeyDraw Keys(std::vector<std::uint16_t> keys) {
    auto next = std::make_shared<std::size_t>(0);
    return [keys = std::move(keys), next]() -> std::uint16_t {
        if (*next >= keys.size()) {
            ADD_FAILURE() << "more keys drawn than the test gave";
            return 0x0001;
        }
        return keys[(*next)++];
    };
}

std::vector<std::uint16_t> RunKeysThen(std::vector<std::uint16_t> commandKeys) {
    std::vector<std::uint16_t> keys = {kRunKey0, kRunKey1, kRunKey2};
    keys.insert(keys.end(), commandKeys.begin(), commandKeys.end());
    return keys;
}

// Known answers from the definition (K = 0x4D), printed by a separate script with
// tests/support/scrambler.py: each command's frame scrambled from the key it is given, and
// the answer the device gives scrambled on from the state the payload left. By hand for
// the erase of bank 1 with key 0x3C3C: c = 0x01 + 0x4D - 0x3C = 0x12; S = 0x3C3C + 0x12 =
// 0x3C4E, rol 0x789C, not 0x8763, swap 0x6387; answer 0x01 + 0x4D - 0x63 = 0xEB; S = 0x6387
// + 0xEB = 0x6472, rol 0xC8E4, not 0x371B, swap 0x1B37; 0x03 + 0x4D - 0x1B = 0x35.
struct CommandCase {
    const char* name;
    void (*send)(TDataMod&);
    std::vector<std::uint16_t> keys;  // the command keys drawn
    std::string frame;                // as traced
    TBytes expected;                  // the answer awaited, from its first scrambled byte
    friend void PrintTo(const CommandCase& Case, std::ostream* Os) { *Os << Case.name; }
};

class CommandTest : public DataModFixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, FrameAndExpectedReplyMatchTheDevice) {
    const auto& c = GetParam();
    TDataMod keyed{ui, log, records, run, Keys(RunKeysThen(c.keys))};
    c.send(keyed);
    EXPECT_EQ(log.Lines().front(), c.frame);
    const auto e = keyed.Expected();
    EXPECT_EQ(TBytes(e.Bytes.begin(), e.Bytes.begin() + e.Length), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTest,
                         ::testing::Values(CommandCase{"erase1",
                                                       [](TDataMod& d) { d.SendErase(1); },
                                                       {0x3C3C},
                                                       "TX:EE EE 00 3C 3C 12 ",
                                                       {0xEB, 0x35}},
                                           CommandCase{"erase2",
                                                       [](TDataMod& d) { d.SendErase(2); },
                                                       {0x1D2E},
                                                       "TX:EE EE 00 1D 2E 32 ",
                                                       {0x10, 0xFB}},
                                           CommandCase{"start",
                                                       [](TDataMod& d) { d.SendWriteStart(); },
                                                       {0x6F10},
                                                       "TX:EE EE 00 6F 10 F0 ",
                                                       {0x60}},
                                           CommandCase{"end",
                                                       [](TDataMod& d) { d.SendEnd(); },
                                                       {0x7172},
                                                       "TX:EE EE 00 71 72 21 C2 ",
                                                       {0x50, 0xD4}},
                                           CommandCase{"final",
                                                       [](TDataMod& d) { d.SendFinalize(); },
                                                       {},
                                                       "TX:EE EE 00 2F 71 2E ",
                                                       {0x9C}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DataModFixture, RecordsAreSentWithKeysOfTheRunAndTheSamePlainBytes) {
    TDataMod keyed{ui, log, records, run, Keys(RunKeysThen({}))};
    keyed.SendRecord(0);
    keyed.SendRecord(1);
    // Worked by the script: the plain bodies 57 0100 04 01..04 and 57 0200 02 09 09 with
    // their checksums, scrambled with the run's keys.
    const auto frames = SentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (TBytes{0xEE, 0xEE, 0x00, 0x78, 0x0F, 0x2C, 0xC5, 0xF7, 0x18, 0x1F, 0xA8,
                                 0xE2, 0x74, 0xDD}));
    EXPECT_EQ(frames[1],
              (TBytes{0xEE, 0xEE, 0x00, 0x5A, 0x5A, 0x4A, 0x98, 0x13, 0x96, 0x98, 0x9E, 0xFA}));
    EXPECT_EQ(keyed.Records()[0].Address, 0x0100);
}

TEST_F(DataModFixture, RecordIsTracedWithItsIndexAndItsAcknowledgementAwaited) {
    TDataMod keyed{ui, log, records, run, Keys(RunKeysThen({}))};
    keyed.SendRecord(2);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const TBytes frame = BytesOfTrace(lines[0]);
    ASSERT_EQ(frame.size(), records[2].RawBytes.size() + 5);
    EXPECT_EQ(TBytes(frame.begin(), frame.begin() + 5), (TBytes{0xEE, 0xEE, 0x00, 0x24, 0x68}));
    // The device descrambles with the key in the frame and stores what the file holds.
    TBytes plain = {kRecordCommand, 0x03, 0x00, 0x00};
    plain.insert(plain.end(), 256, 0xA5);
    plain.push_back(static_cast<std::uint8_t>(0x57 + 0x03 + 256 * 0xA5));
    EXPECT_EQ(DescramblePayload(frame).Payload, plain);
    EXPECT_EQ(lines[1], "2 --- wOczek 78 0F ");
    EXPECT_EQ(keyed.Expected().Length, 2);
}

TEST_F(DataModFixture, EveryRecordOfARunHasItsOwnReadableKey) {
    // A file whose records all share one key, an unreadable one among them.
    const std::uint16_t unreadable = *test::UnreadableAckKeys().begin();
    TRecordList same;
    for (int i = 0; i < 500; ++i) {
        same.push_back(MakeRecord(i % 2 ? unreadable : 0x1234, {static_cast<std::uint8_t>(i)},
                                  static_cast<std::uint16_t>(i)));
    }
    TDataMod keyed{ui, log, same, run, 99};
    std::set<std::uint16_t> keys;
    const std::set<std::uint16_t> unreadableKeys = test::UnreadableAckKeys();
    for (std::size_t i = 0; i < same.size(); ++i) {
        const TLDane& sent = keyed.Records()[i];
        keys.insert(sent.Key);
        EXPECT_EQ(unreadableKeys.count(sent.Key), 0u) << i;
        EXPECT_EQ(DescrambleText(sent.RawBytes, 1, sent.Key),
                  DescrambleText(same[i].RawBytes, 1, same[i].Key))
            << i;
    }
    EXPECT_EQ(keys.size(), same.size());
}

TEST_F(DataModFixture, CommandKeysAvoidTheRecordsKeysAndTheLastCommandsKeys) {
    // Offered first: a record's key, the final command's, then a fresh one (taken), the
    // same again (drawn shortly before: passed over), then another.
    TDataMod keyed{ui, log, records, run,
                   Keys(RunKeysThen({kRunKey1, kFinalCommandSeed, 0x3C3C, 0x3C3C, 0x4B4B}))};
    keyed.SendErase(1);
    keyed.SendErase(1);
    const auto frames = SentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(TBytes(frames[0].begin() + 3, frames[0].begin() + 5), (TBytes{0x3C, 0x3C}));
    EXPECT_EQ(TBytes(frames[1].begin() + 3, frames[1].begin() + 5), (TBytes{0x4B, 0x4B}));
    EXPECT_EQ(keyed.AwaitedKeys(), (std::vector<std::uint16_t>{0x3C3C, 0x4B4B}));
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

// One received-bytes case: commands sent (with the keys given, after the records'),
// states entered and chunks arriving, in order; then the state, the calls and the bytes
// still held.
enum class TSend {
    Identify,
    LoaderEntry,
    Erase1,
    Erase2,
    WriteStart,
    Record0,
    Record1,
    Record2,
    End,
    Final
};

struct TEvent {
    enum class TWhat { Send, Enter, Chunk, ChunkWhileSending } What;
    TSend Command = TSend::Identify;
    TFlashState State = ssIdentify;
    TBytes Bytes;
};

TEvent Send(TSend Command) {
    return {TEvent::TWhat::Send, Command, ssIdentify, {}};
}
TEvent Enter(TFlashState State) {
    return {TEvent::TWhat::Enter, TSend::Identify, State, {}};
}
TEvent Chunk(TBytes Bytes) {
    return {TEvent::TWhat::Chunk, TSend::Identify, ssIdentify, std::move(Bytes)};
}
// The bytes arrive while the command's scrambled frame is being written, before the
// send returns.
TEvent ChunkWhileSending(TSend Command, TBytes Bytes) {
    return {TEvent::TWhat::ChunkWhileSending, Command, ssIdentify, std::move(Bytes)};
}

TBytes Join(std::initializer_list<TBytes> Parts) {
    TBytes joined;
    for (const TBytes& part : Parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

TBytes Noise(std::size_t Count, std::uint8_t Byte) {
    return TBytes(Count, Byte);
}

// Answer frames from answer_frames.py (command keys in their names).
const TBytes kProbe0A0B = {0xEE, 0xEE, 0x00, 0x0A, 0x0B, 0x18, 0x9C, 0xB2};
const TBytes kProbe0C0D = {0xEE, 0xEE, 0x00, 0x0C, 0x0D, 0x08, 0x5C, 0xF3};
const TBytes kProbe0E0F = {0xEE, 0xEE, 0x00, 0x0E, 0x0F, 0xF8, 0x1C, 0x2F};
const TBytes kErase1Key3C3C = {0xEE, 0xEE, 0x00, 0x3C, 0x3C, 0xEB, 0x35};
const TBytes kErase1Key4B4B = {0xEE, 0xEE, 0x00, 0x4B, 0x4B, 0xEB, 0xF9};
const TBytes kErase2Key1D2E = {0xEE, 0xEE, 0x00, 0x1D, 0x2E, 0x10, 0xFB};
const TBytes kStart6F10 = {0xEE, 0xEE, 0x00, 0x6F, 0x10, 0x60};
const TBytes kEnd7172 = {0xEE, 0xEE, 0x00, 0x71, 0x72, 0x50, 0xD4};
const TBytes kEnd8283 = {0xEE, 0xEE, 0x00, 0x82, 0x83, 0x0E, 0x51};
const TBytes kFinalAnswer = {0xEE, 0xEE, 0x00, 0x2F, 0x71, 0x9C};
// Bank 1 erased with the key 0x0139: 01 03 scrambles to 5B 00; the loader's failure
// answer, 01 then 00, to 5B FD. The 00 the erase used to be known by is also the frame's
// third byte.
const TBytes kErase1Key0139 = {0xEE, 0xEE, 0x00, 0x01, 0x39, 0x5B, 0x00};
const TBytes kErase1FailedKey0139 = {0xEE, 0xEE, 0x00, 0x01, 0x39, 0x5B, 0xFD};
// The loader's failure answers, the bank then 04, to the erases of the table; and an
// answer of 02 03 to bank 1's erase, whose first byte is no echo of the bank.
const TBytes kErase1FailedKey3C3C = {0xEE, 0xEE, 0x00, 0x3C, 0x3C, 0xEB, 0x36};
const TBytes kErase1FailedKey4B4B = {0xEE, 0xEE, 0x00, 0x4B, 0x4B, 0xEB, 0xFA};
const TBytes kErase2FailedKey1D2E = {0xEE, 0xEE, 0x00, 0x1D, 0x2E, 0x10, 0xFC};
const TBytes kErase1OtherBankKey3C3C = {0xEE, 0xEE, 0x00, 0x3C, 0x3C, 0xEC, 0x37};
// The erase frame itself (key 0x3C3C), as a line that echoes it would return it.
const TBytes kErase1FrameKey3C3C = {0xEE, 0xEE, 0x00, 0x3C, 0x3C, 0x12};

// Version replies; checksums summed by hand.
const TBytes kVersion205 = {0xFF, 0xFF, 0x01, 0x06, 0x80, 0x00, 0x02, 0x00, 0x05, 0x8C};
const TBytes kVersion205BadSum = {0xFF, 0xFF, 0x01, 0x06, 0x80, 0x00, 0x02, 0x00, 0x05, 0x8D};
const char* const kVersion205Call = "version FF FF 01 06 80 00 02 00 05 8C ";

struct TReceiveRow {
    const char* name;
    TFlashState state;
    std::vector<std::uint16_t> commandKeys;
    std::vector<TEvent> events;
    TFlashState next;
    std::vector<std::string> calls;
    std::int32_t held;
};

// A log that can deliver received bytes from inside a write: the frame is traced just
// before it is written.
class TDeliveringLog final : public TLog {
  public:
    void LogLine(const std::string& Line) override {
        if (Line.rfind("TX:EE", 0) == 0 && Deliver) {
            auto deliver = std::move(Deliver);
            Deliver = nullptr;
            deliver();
        }
    }
    std::function<void()> Deliver;
};

class ReceivePath : public ::testing::TestWithParam<TReceiveRow> {};

void SendOne(TDataMod& dataMod, TSend Command) {
    switch (Command) {
        case TSend::Identify:
            dataMod.SendIdentify();
            break;
        case TSend::LoaderEntry:
            dataMod.SendLoaderEntry();
            break;
        case TSend::Erase1:
            dataMod.SendErase(1);
            break;
        case TSend::Erase2:
            dataMod.SendErase(2);
            break;
        case TSend::WriteStart:
            dataMod.SendWriteStart();
            break;
        case TSend::Record0:
        case TSend::Record1:
        case TSend::Record2:
            dataMod.SendRecord(static_cast<int>(Command) - static_cast<int>(TSend::Record0));
            break;
        case TSend::End:
            dataMod.SendEnd();
            break;
        case TSend::Final:
            dataMod.SendFinalize();
            break;
    }
}

TEST_P(ReceivePath, TakesOnlyAWholeAnswerFrameOfTheCommandAwaited) {
    const TReceiveRow& row = GetParam();
    test::TDirectUiThread ui;
    TDeliveringLog log;
    TFakeRun run;
    run.Current = row.state;
    // In the file records 0 and 1 share a key; the run gives each its own.
    const TRecordList records = {MakeRecord(0x1234, {1, 2, 3, 4}, 0x0100),
                                 MakeRecord(0x1234, {9, 9}, 0x0200),
                                 MakeRecord(0xBEEF, TBytes(256, 0xA5), 0x0300)};
    TDataMod dataMod{ui, log, records, run, Keys(RunKeysThen(row.commandKeys))};
    const auto receive = [&dataMod](const TBytes& bytes) {
        dataMod.AcceptChunk(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    };
    for (const TEvent& event : row.events) {
        switch (event.What) {
            case TEvent::TWhat::Send:
                SendOne(dataMod, event.Command);
                break;
            case TEvent::TWhat::Enter:
                run.Current = event.State;
                break;
            case TEvent::TWhat::Chunk:
                receive(event.Bytes);
                break;
            case TEvent::TWhat::ChunkWhileSending:
                log.Deliver = [&] { receive(event.Bytes); };
                SendOne(dataMod, event.Command);
                ASSERT_FALSE(log.Deliver) << "the frame was not written";
                break;
        }
    }
    EXPECT_EQ(std::string(FlashStateName(run.Current)), FlashStateName(row.next));
    EXPECT_EQ(run.Calls, row.calls);
    EXPECT_EQ(dataMod.RxCount(), row.held);
}

const std::vector<std::string> kNoCalls;

INSTANTIATE_TEST_SUITE_P(
    Rows, ReceivePath,
    ::testing::Values(
        // Noise and plain frames.
        TReceiveRow{"EightyNoiseBytesAreHeld",
                    ssIdentify,
                    {},
                    {Chunk(Noise(80, 0x11))},
                    ssIdentify,
                    kNoCalls,
                    80},
        TReceiveRow{"OneMoreEmptiesTheBuffer",
                    ssIdentify,
                    {},
                    {Chunk(Noise(80, 0x11)), Chunk({0x11})},
                    ssIdentify,
                    kNoCalls,
                    0},
        TReceiveRow{"VersionReplyAfterNoise",
                    ssIdentify,
                    {},
                    {Chunk(Join({{0x01, 0x02, 0x03}, kVersion205}))},
                    ssIdentify,
                    {kVersion205Call},
                    0},
        TReceiveRow{"PlainFrameFirstChunkWaits",
                    ssIdentify,
                    {},
                    {Chunk(TBytes(kVersion205.begin(), kVersion205.begin() + 6))},
                    ssIdentify,
                    kNoCalls,
                    6},
        TReceiveRow{"PlainFrameInTwoChunks",
                    ssIdentify,
                    {},
                    {Chunk(TBytes(kVersion205.begin(), kVersion205.begin() + 6)),
                     Chunk(TBytes(kVersion205.begin() + 6, kVersion205.end()))},
                    ssIdentify,
                    {kVersion205Call},
                    0},
        TReceiveRow{"WrongChecksumEmptiesTheBuffer",
                    ssIdentify,
                    {},
                    {Chunk(kVersion205BadSum)},
                    ssIdentify,
                    kNoCalls,
                    0},
        // Fewer than 5 bytes from the sync: wait.
        TReceiveRow{"PlainFourBytesWait",
                    ssIdentify,
                    {},
                    {Chunk({0x33, 0xFF, 0xFF, 0x01, 0x06})},
                    ssIdentify,
                    kNoCalls,
                    5},
        // Length byte 0 makes the frame invalid: everything held is dropped.
        TReceiveRow{"PlainLengthZeroDrops",
                    ssIdentify,
                    {},
                    {Chunk({0x33, 0xFF, 0xFF, 0x01, 0x00, 0x7E, 0x7E})},
                    ssIdentify,
                    kNoCalls,
                    0},
        // L = 6 needs 10 bytes from the sync; 9 are held.
        TReceiveRow{"PlainIncompleteWaits",
                    ssIdentify,
                    {},
                    {Chunk({0xFF, 0xFF, 0x01, 0x06, 0x80, 0x00, 0x02, 0x00, 0x05})},
                    ssIdentify,
                    kNoCalls,
                    9},
        // L = 1: the byte at offset 4 is the checksum, FF + FF + 01 + 01 = 0x200 -> 00.
        TReceiveRow{"PlainLengthOneConsumed",
                    ssIdentify,
                    {},
                    {Chunk({0xFF, 0xFF, 0x01, 0x01, 0x00})},
                    ssIdentify,
                    kNoCalls,
                    0},
        // L = 1 whose checksum happens to be 0x80 (FF + FF + 81 + 01 = 0x280): handed over
        // as a version reply of 5 bytes; interpreting it is the run's business.
        TReceiveRow{"PlainLengthOneChecksum80",
                    ssIdentify,
                    {},
                    {Chunk({0xFF, 0xFF, 0x81, 0x01, 0x80})},
                    ssIdentify,
                    {"version FF FF 81 01 80 "},
                    0},
        // Another reply code with a good checksum (FF + FF + 00 + 02 + 41 = 0x241 -> 41).
        TReceiveRow{"PlainOtherCodeConsumed",
                    ssIdentify,
                    {},
                    {Chunk({0xFF, 0xFF, 0x00, 0x02, 0x41, 0x41, 0x99})},
                    ssIdentify,
                    kNoCalls,
                    0},
        TReceiveRow{"VersionReplyOutsideIdentification",
                    ssErase1,
                    {},
                    {Chunk(kVersion205)},
                    ssErase1,
                    kNoCalls,
                    0},
        TReceiveRow{"PlainSyncBeforeAnEarlierScrambledOne",
                    ssIdentify,
                    {0x0A0B},
                    {Send(TSend::Identify), Chunk(Join({kProbe0A0B, kVersion205}))},
                    ssIdentify,
                    {kVersion205Call},
                    0},
        TReceiveRow{"NothingMatchesBeforeTheFirstCommand",
                    ssIdentify,
                    {},
                    {Chunk({0xEE, 0xEE, 0x00, 0x12, 0x34, 0x56, 0x78})},
                    ssIdentify,
                    kNoCalls,
                    7},
        TReceiveRow{"OverflowDropsTheHeldBytes",
                    ssIdentify,
                    {},
                    {Chunk(Join({{0xEE, 0xEE}, Noise(998, 0x33)})), Chunk(Noise(30, 0x44))},
                    ssIdentify,
                    kNoCalls,
                    30},
        // The loader probe.
        TReceiveRow{"ProbeAnsweredInIdentification",
                    ssIdentify,
                    {0x0A0B},
                    {Send(TSend::Identify), Chunk(kProbe0A0B)},
                    ssIdentify,
                    {"loader from ssIdentify"},
                    0},
        TReceiveRow{"ProbeAnsweredInLoaderProbe",
                    ssLoaderProbe,
                    {0x0E0F},
                    {Send(TSend::LoaderEntry), Chunk(kProbe0E0F)},
                    ssLoaderProbe,
                    {"loader from ssLoaderProbe"},
                    0},
        TReceiveRow{"ProbeAnswerToAnEarlierRequest",
                    ssIdentify,
                    {0x0A0B, 0x0C0D},
                    {Send(TSend::Identify), Send(TSend::Identify), Chunk(kProbe0A0B)},
                    ssIdentify,
                    {"loader from ssIdentify"},
                    0},
        TReceiveRow{"ProbeAnswerAfterNoiseWithASyncByte",
                    ssIdentify,
                    {0x0C0D},
                    {Send(TSend::Identify), Chunk(Join({{0xEE, 0x01, 0xEE}, kProbe0C0D}))},
                    ssIdentify,
                    {"loader from ssIdentify"},
                    0},
        // The erase: both answer bytes, in their place.
        TReceiveRow{"EraseAnswered",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk(kErase1Key3C3C)},
                    ssErase1Done,
                    {"move ssErase1->ssErase1Done"},
                    0},
        TReceiveRow{"EraseAnswerTwiceActsOnce",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk(kErase1Key3C3C), Chunk(kErase1Key3C3C)},
                    ssErase1Done,
                    {"move ssErase1->ssErase1Done"},
                    0},
        TReceiveRow{"SecondEraseAnswered",
                    ssErase2,
                    {0x1D2E},
                    {Send(TSend::Erase2), Chunk(kErase2Key1D2E)},
                    ssEraseDone,
                    {"move ssErase2->ssEraseDone"},
                    0},
        TReceiveRow{"LateAnswerToAnEarlierErase",
                    ssErase1,
                    {0x3C3C, 0x4B4B},
                    {Send(TSend::Erase1), Send(TSend::Erase1), Chunk(kErase1Key3C3C)},
                    ssErase1Done,
                    {"move ssErase1->ssErase1Done"},
                    0},
        TReceiveRow{"AnswerToTheLaterErase",
                    ssErase1,
                    {0x3C3C, 0x4B4B},
                    {Send(TSend::Erase1), Send(TSend::Erase1), Chunk(kErase1Key4B4B)},
                    ssErase1Done,
                    {"move ssErase1->ssErase1Done"},
                    0},
        // A failure answer moves nothing and stays held; the run is told of it.
        TReceiveRow{"EraseFailureRefused",
                    ssErase1,
                    {0x0139},
                    {Send(TSend::Erase1), Chunk(kErase1FailedKey0139)},
                    ssErase1,
                    {"refused in ssErase1"},
                    7},
        TReceiveRow{"EraseAnswerAfterAFailure",
                    ssErase1,
                    {0x0139},
                    {Send(TSend::Erase1), Chunk(kErase1FailedKey0139), Chunk(kErase1Key0139)},
                    ssErase1Done,
                    {"refused in ssErase1", "move ssErase1->ssErase1Done"},
                    0},
        TReceiveRow{"EraseFailureHeldIsToldOnce",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk(kErase1FailedKey3C3C), Chunk({0x00}),
                     Chunk(kErase1FailedKey3C3C)},
                    ssErase1,
                    {"refused in ssErase1"},
                    15},
        TReceiveRow{"FailureOfEachSendIsTold",
                    ssErase1,
                    {0x3C3C, 0x4B4B},
                    {Send(TSend::Erase1), Chunk(kErase1FailedKey3C3C), Send(TSend::Erase1),
                     Chunk(kErase1FailedKey4B4B)},
                    ssErase1,
                    {"refused in ssErase1", "refused in ssErase1"},
                    14},
        TReceiveRow{"SecondBankFailureRefused",
                    ssErase2,
                    {0x1D2E},
                    {Send(TSend::Erase2), Chunk(kErase2FailedKey1D2E)},
                    ssErase2,
                    {"refused in ssErase2"},
                    7},
        TReceiveRow{"FailureWithAKeyNotAwaited",
                    ssErase1,
                    {0x4B4B},
                    {Send(TSend::Erase1), Chunk(kErase1FailedKey3C3C)},
                    ssErase1,
                    kNoCalls,
                    7},
        TReceiveRow{"AnswerWithoutTheBanksEchoIsNoFailure",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk(kErase1OtherBankKey3C3C)},
                    ssErase1,
                    kNoCalls,
                    7},
        TReceiveRow{"FailureAfterAStopTellsNothing",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Enter(ssRestart), Chunk(kErase1FailedKey3C3C)},
                    ssRestart,
                    kNoCalls,
                    7},
        TReceiveRow{"FailureOnceAnsweredTellsNothing",
                    ssErase1,
                    {0x3C3C, 0x4B4B},
                    {Send(TSend::Erase1), Send(TSend::Erase1), Chunk(kErase1Key4B4B),
                     Chunk(kErase1FailedKey3C3C)},
                    ssErase1Done,
                    {"move ssErase1->ssErase1Done"},
                    7},
        TReceiveRow{"EraseBytesInTheKeyField",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk({0xEE, 0xEE, 0x00, 0xEB, 0x35, 0x00, 0x00})},
                    ssErase1,
                    kNoCalls,
                    7},
        TReceiveRow{"EraseEchoed",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk(Join({kErase1FrameKey3C3C, {0x00}}))},
                    ssErase1,
                    kNoCalls,
                    7},
        TReceiveRow{
            "EraseBytesOnlyBeforeTheSync",
            ssErase1,
            {0x3C3C},
            {Send(TSend::Erase1), Chunk({0xEB, 0x35, 0xEE, 0xEE, 0x00, 0x3C, 0x3C, 0x00, 0x00})},
            ssErase1,
            kNoCalls,
            9},
        TReceiveRow{"EraseBytesInPlaceWithAnotherKey",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk({0xEE, 0xEE, 0x00, 0x12, 0x34, 0xEB, 0x35})},
                    ssErase1,
                    kNoCalls,
                    7},
        TReceiveRow{"RecordBytesInPlaceWithAnotherKey",
                    ssWriteRecord,
                    {},
                    {Send(TSend::Record1), Chunk({0xEE, 0xEE, 0x00, 0x12, 0x34, 0x42, 0x87})},
                    ssWriteRecord,
                    kNoCalls,
                    7},
        TReceiveRow{"EraseFrameWithoutItsZeroByte",
                    ssErase1,
                    {0x3C3C},
                    {Send(TSend::Erase1), Chunk({0xEE, 0xEE, 0x01, 0x3C, 0x3C, 0xEB, 0x35})},
                    ssErase1,
                    kNoCalls,
                    7},
        TReceiveRow{"FirstEraseAnswerInTheSecond",
                    ssErase1,
                    {0x3C3C, 0x1D2E},
                    {Send(TSend::Erase1), Chunk(kErase1Key3C3C), Enter(ssErase2),
                     Send(TSend::Erase2), Chunk(kErase1Key3C3C)},
                    ssErase2,
                    {"move ssErase1->ssErase1Done"},
                    7},
        // Start of write, records, end of write, final command.
        TReceiveRow{"WriteStartAnswerWhileRecordsAreDue",
                    ssWriteStart,
                    {0x6F10},
                    {Send(TSend::WriteStart), Enter(ssWriteRecord), Chunk(kStart6F10)},
                    ssWriteRecord,
                    kNoCalls,
                    0},
        TReceiveRow{"WriteStartAnswerAfterTheFirstRecord",
                    ssWriteStart,
                    {0x6F10},
                    {Send(TSend::WriteStart), Enter(ssWriteRecord), Send(TSend::Record0),
                     Chunk(kStart6F10)},
                    ssWriteRecord,
                    kNoCalls,
                    6},
        TReceiveRow{"RecordAcknowledged",
                    ssWriteRecord,
                    {},
                    {Send(TSend::Record0), Chunk(kAckRecord0)},
                    ssRecordAcked,
                    {"move ssWriteRecord->ssRecordAcked"},
                    0},
        TReceiveRow{"FullRecordAcknowledged",
                    ssWriteRecord,
                    {},
                    {Send(TSend::Record2), Chunk(kAckRecord2)},
                    ssRecordAcked,
                    {"move ssWriteRecord->ssRecordAcked"},
                    0},
        TReceiveRow{
            "RecordAcknowledgedInTwoChunks",
            ssWriteRecord,
            {},
            {Send(TSend::Record1), Chunk({0xEE, 0xEE, 0x00, 0x5A}), Chunk({0x5A, 0x42, 0x87})},
            ssRecordAcked,
            {"move ssWriteRecord->ssRecordAcked"},
            0},
        TReceiveRow{"RecordAcknowledgedBeforeTheSendReturns",
                    ssWriteRecord,
                    {},
                    {ChunkWhileSending(TSend::Record0, kAckRecord0)},
                    ssRecordAcked,
                    {"move ssWriteRecord->ssRecordAcked"},
                    0},
        TReceiveRow{"LateDuplicateBeforeTheNextRecordIsSent",
                    ssWriteRecord,
                    {},
                    {Send(TSend::Record0), Send(TSend::Record0), Chunk(kAckRecord0),
                     Enter(ssWriteRecord), Chunk(kAckRecord0)},
                    ssWriteRecord,
                    {"move ssWriteRecord->ssRecordAcked"},
                    0},
        // Records 0 and 1 share their key in the file.
        TReceiveRow{"EarlierRecordsAnswerWithTheFilesEqualKeys",
                    ssWriteRecord,
                    {},
                    {Send(TSend::Record0), Chunk(kAckRecord0), Enter(ssWriteRecord),
                     Send(TSend::Record1), Chunk(kAckRecord0)},
                    ssWriteRecord,
                    {"move ssWriteRecord->ssRecordAcked"},
                    7},
        TReceiveRow{"AnswerWithTheFilesKeyAcknowledgesNothing",
                    ssWriteRecord,
                    {},
                    {Send(TSend::Record1), Chunk(kAckFileKey0)},
                    ssWriteRecord,
                    kNoCalls,
                    7},
        // Record 0's key bytes are record 2's answer bytes.
        TReceiveRow{
            "EarlierRecordsKeyBytesAreTheAnswerAwaited",
            ssWriteRecord,
            {},
            {Send(TSend::Record0), Send(TSend::Record1), Send(TSend::Record2), Chunk(kAckRecord0)},
            ssWriteRecord,
            kNoCalls,
            7},
        TReceiveRow{"LateRecordAnswerThenTheAwaitedOne",
                    ssWriteRecord,
                    {},
                    {Send(TSend::Record2), Chunk(Join({kAckRecord0, kAckRecord1, kAckRecord2}))},
                    ssRecordAcked,
                    {"move ssWriteRecord->ssRecordAcked"},
                    0},
        TReceiveRow{"RecordAnswerDuringTheEndOfWrite",
                    ssWriteRecord,
                    {0x7172},
                    {Send(TSend::Record2), Enter(ssWriteEnd), Send(TSend::End), Chunk(kAckRecord2)},
                    ssWriteEnd,
                    kNoCalls,
                    7},
        TReceiveRow{"EndOfWriteAnswered",
                    ssWriteEnd,
                    {0x7172},
                    {Send(TSend::End), Chunk(kEnd7172)},
                    ssFinalize,
                    {"move ssWriteEnd->ssFinalize"},
                    0},
        TReceiveRow{"EndOfWriteLateAnswerToAnEarlierSend",
                    ssWriteEnd,
                    {0x7172, 0x8283},
                    {Send(TSend::End), Send(TSend::End), Chunk(kEnd7172)},
                    ssFinalize,
                    {"move ssWriteEnd->ssFinalize"},
                    0},
        TReceiveRow{"EndOfWriteSplitInsideTheAnswer",
                    ssWriteEnd,
                    {0x8283},
                    {Send(TSend::End), Chunk({0xEE, 0xEE, 0x00, 0x82, 0x83, 0x0E}), Chunk({0x51})},
                    ssFinalize,
                    {"move ssWriteEnd->ssFinalize"},
                    0},
        TReceiveRow{"BytesAfterAConsumedReplyAreDropped",
                    ssWriteEnd,
                    {0x7172},
                    {Send(TSend::End), Chunk(Join({kEnd7172, {0xEE, 0xEE, 0x00}}))},
                    ssFinalize,
                    {"move ssWriteEnd->ssFinalize"},
                    0},
        TReceiveRow{"EndOfWriteAnsweredBeforeTheSendReturns",
                    ssWriteEnd,
                    {0x7172},
                    {ChunkWhileSending(TSend::End, kEnd7172)},
                    ssFinalize,
                    {"move ssWriteEnd->ssFinalize"},
                    0},
        TReceiveRow{"FinalCommandAnswered",
                    ssFinalize,
                    {},
                    {Send(TSend::Final), Chunk(kFinalAnswer)},
                    ssDone,
                    {"move ssFinalize->ssDone"},
                    0}),
    [](const auto& row) { return std::string(row.param.name); });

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
