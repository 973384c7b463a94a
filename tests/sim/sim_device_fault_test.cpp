// The device's answer faults, fed frame by frame on a clock that the test moves. Which
// send an answer belongs to shows in its key, which the frame carries in clear.
#include <gtest/gtest.h>

#include "support/sim_frames.h"
#include "zovsim/frame_reader.h"
#include "zovsim/sim_device.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;

// Digits must come in pairs, since each step takes two characters at once; spaces may stand
// between pairs. "20 01" gives the two bytes 0x20 and 0x01.
TBytes FromHex(const char* Text) {
    TBytes bytes;
    for (const char* p = Text; *p != 0;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

// The key follows three leading bytes, high byte first: EE EE 00 20 01 gives 0x2001. An answer too
// short to hold a key makes at() throw, which fails the test.
std::uint16_t KeyOf(const TBytes& Answer) {
    return static_cast<std::uint16_t>((Answer.at(3) << 8) | Answer.at(4));
}

// Index narrows the command to one bank for Erase or one record for Record; -1 is used for
// commands that have neither.
TSimCommandId Id(TRxKind Kind, int Index = -1) {
    return {static_cast<int>(Kind), Index};
}

class SimDeviceFault : public ::testing::Test {
  protected:
    // Has to run before the first Send, as it creates the device. Starting in the loader spares
    // the tests the version request and loader entry.
    void Start(TSimOptions Options) {
        Options.StartInLoader = true;
        FDevice = std::make_unique<TSimDevice>(std::move(Options));
    }

    // The answers to Request, each as one frame.
    std::vector<TBytes> Send(const TBytes& Request) {
        // Moves the test's clock before each request; no real time passes. An empty result means
        // that the device stayed silent.
        FNow += 10ms;
        std::vector<TBytes> answers;
        for (TSimAnswer& answer : FDevice->Receive(Request.data(), Request.size(), FNow)) {
            answers.push_back(std::move(answer.Bytes));
        }
        return answers;
    }

    // A failed ASSERT here leaves this helper only, and the calling test goes on.
    void OpenWrite() {
        ASSERT_EQ(Send(SimErase(0x2001, 1).Request).size(), 1u);
        ASSERT_EQ(Send(SimErase(0x2002, 2).Request).size(), 1u);
        ASSERT_EQ(Send(SimWriteStart(0x2003).Request).size(), 1u);
    }

    std::unique_ptr<TSimDevice> FDevice;
    TSimDevice::TSteadyClock::time_point FNow{};
};

// Known answers from tests/sim/answer_frames.py: "erase 2001 01 04" and "erase 2001 01 03".
TEST_F(SimDeviceFault, FailedEraseAnswersTheBankThenAFailureCodeAndKeepsTheBank) {
    TSimOptions options;
    // Bank 1 fails once, so the same request fails first and succeeds when repeated. With the key
    // unchanged, the two answers differ in their last byte alone, 2B and then 2A.
    options.FailErase[1] = 1;
    Start(options);
    EXPECT_EQ(Send(SimErase(0x2001, 1).Request),
              (std::vector<TBytes>{FromHex("EE EE 00 20 01 AD 2B")}));
    EXPECT_EQ(Send(SimErase(0x2001, 1).Request),
              (std::vector<TBytes>{FromHex("EE EE 00 20 01 AD 2A")}));
    // The failed erase is reported as well as the successful one.
    EXPECT_EQ(FDevice->Report().EraseBanks, (std::vector<int>{1, 1}));
}

TEST_F(SimDeviceFault, FailedEraseLeavesWhatTheBankHeld) {
    TSimOptions options;
    options.FailErase[1] = 1;
    Start(options);
    // OpenWrite would not do here: its erase of bank 1 would use up the one failure before there
    // was a byte to keep.
    ASSERT_EQ(Send(SimWriteStart(0x3001).Request).size(), 1u);
    ASSERT_EQ(Send(SimRecord(0x3002, 0x0010, {0x42}).Request).size(), 1u);
    ASSERT_EQ(Send(SimErase(0x3003, 1).Request).size(), 1u);  // fails
    EXPECT_EQ(FDevice->Memory().Bytes()[0x0010], 0x42);
    ASSERT_EQ(Send(SimErase(0x3004, 1).Request).size(), 1u);  // done
    EXPECT_EQ(FDevice->Memory().Bytes()[0x0010], 0xFF);
}

struct TLateCase {
    const char* name;
    TRxKind kind;
    // Builds the request and its matching answer for a key. It is a plain function pointer, so a
    // lambda in the table must not capture anything.
    TSimExchange (*exchange)(std::uint16_t Key);
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test beside the fixture's own.
class SimDeviceLate : public SimDeviceFault, public ::testing::WithParamInterface<TLateCase> {};

// Each answer goes out when the next send of the same command arrives: one send behind,
// carrying the earlier send's key.
TEST_P(SimDeviceLate, EachSendIsAnsweredWhenTheNextArrives) {
    const TLateCase& c = GetParam();
    TSimOptions options;
    options.AnswerLate = {Id(c.kind, c.kind == TRxKind::Erase ? 1 : -1)};
    Start(options);
    EXPECT_TRUE(Send(c.exchange(0x1001).Request).empty());
    const std::vector<TBytes> second = Send(c.exchange(0x1002).Request);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], c.exchange(0x1001).Answer);
    const std::vector<TBytes> third = Send(c.exchange(0x1003).Request);
    ASSERT_EQ(third.size(), 1u);
    // The send with 0x1003 brings the answer to 0x1002, so the device stays one behind instead of
    // catching up.
    EXPECT_EQ(KeyOf(third[0]), 0x1002);
}

INSTANTIATE_TEST_SUITE_P(Commands, SimDeviceLate,
                         ::testing::Values(TLateCase{"Probe", TRxKind::Probe, SimProbe},
                                           TLateCase{
                                               "Erase1", TRxKind::Erase,
                                               [](std::uint16_t Key) { return SimErase(Key, 1); }},
                                           TLateCase{"Start", TRxKind::WriteStart, SimWriteStart},
                                           TLateCase{"End", TRxKind::End, SimEnd}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SimDeviceFault, LateEraseOfOneBankLeavesTheOtherAnsweredAtOnce) {
    TSimOptions options;
    options.AnswerLate = {Id(TRxKind::Erase, 1)};
    Start(options);
    EXPECT_TRUE(Send(SimErase(0x1001, 1).Request).empty());
    // Exactly one answer: erasing bank 2 does not release the one held for bank 1 either.
    EXPECT_EQ(Send(SimErase(0x1002, 2).Request), (std::vector<TBytes>{SimErase(0x1002, 2).Answer}));
}

// Record 1 answered one send behind; what is still held for it goes out when record 3
// first arrives. Record 3 is lost the first time: the late answer meets it alone.
TEST_F(SimDeviceFault, LateRecordIsAnsweredAtItsRepeatAndItsLastAnswerMeetsALaterRecord) {
    TSimOptions options;
    options.AnswerLate = {Id(TRxKind::Record, 1)};
    // Keyed by the late record, with the record whose arrival frees its answer as the value.
    // Records count from 0 in the order first sent, so r3 is record 3.
    options.ReleaseLateOn[1] = 3;
    options.WithholdRecord[3] = 1;
    Start(options);
    OpenWrite();
    const TSimExchange r0 = SimRecord(0x4000, 0x0000, {0x10});
    const TSimExchange r1 = SimRecord(0x4001, 0x0001, {0x11});
    const TSimExchange r2 = SimRecord(0x4002, 0x0002, {0x12});
    const TSimExchange r3 = SimRecord(0x4003, 0x0003, {0x13});
    EXPECT_EQ(Send(r0.Request), (std::vector<TBytes>{r0.Answer}));
    EXPECT_TRUE(Send(r1.Request).empty());
    // Both sends of r1 carry the same key, so their answers are equal bytes. This send's own
    // answer is now the one held back, until r3 arrives.
    EXPECT_EQ(Send(r1.Request), (std::vector<TBytes>{r1.Answer}));  // the first send's answer
    EXPECT_EQ(Send(r2.Request), (std::vector<TBytes>{r2.Answer}));  // later records: at once
    EXPECT_EQ(Send(r3.Request), (std::vector<TBytes>{r1.Answer}));  // r3 lost, r1's second answer
    // Still as OpenWrite erased it: a withheld record is neither written nor answered.
    EXPECT_EQ(FDevice->Memory().Bytes()[0x0003], 0xFF);
    EXPECT_EQ(Send(r3.Request), (std::vector<TBytes>{r3.Answer}));
    EXPECT_EQ(FDevice->Memory().Bytes()[0x0003], 0x13);
    const TSimReport report = FDevice->Report();
    // Six sends but four records, as a repeat raises TimesSent of its record and adds no new
    // entry.
    ASSERT_EQ(report.Records.size(), 4u);
    EXPECT_EQ(report.Records[1].TimesSent, 2);
    EXPECT_EQ(report.Records[3].TimesSent, 2);
}

TEST_F(SimDeviceFault, LostAnswerLeavesTheRecordWritten) {
    TSimOptions options;
    // Unlike WithholdRecord, this drops the answer after the record has been written, so memory
    // already holds 0x77 when the programmer hears nothing and sends again.
    options.LoseRecordAnswer[0] = 1;
    Start(options);
    OpenWrite();
    const TSimExchange r0 = SimRecord(0x5000, 0x0020, {0x77});
    EXPECT_TRUE(Send(r0.Request).empty());
    EXPECT_EQ(FDevice->Memory().Bytes()[0x0020], 0x77);
    EXPECT_EQ(Send(r0.Request), (std::vector<TBytes>{r0.Answer}));
    EXPECT_EQ(FDevice->Report().Records.at(0).TimesSent, 2);
}

}  // namespace
}  // namespace zov::test
