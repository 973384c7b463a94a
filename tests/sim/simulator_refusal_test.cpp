/*
 * Sends the simulated device one request it must refuse and checks that it stays quiet, reports
 * why and goes on working. The table rows carry the request, the stage the session must reach
 * first and a piece of the expected error text, and one parameterized test runs them all. Two
 * further tests cover noise in front of a good frame and a record sent after the write was closed.
 */
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace zov::test {
namespace {

// How far the session is taken before the bad request is sent; each later stage includes the steps
// of the one before it.
enum class TStage { Firmware, Loader, WriteOpen };

struct TRefusal {
    const char* Name;
    TStage Stage;
    TBytes Request;
    const char* Error;  // part of the error text the report must carry
};

TBytes Data(std::size_t Length) {
    return TBytes(Length, 0x5C);
}

// Several rows sit just beside a valid request. 17 bytes from 0xFFF0 end at 0x10000, one past the
// last address, while 16 would fit. A plain frame ends in the low byte of the sum of its other
// bytes: FF + FF + 00 + 80 gives 7E, so 7F is wrong there, but it is right for command 81, which
// is refused as unknown instead.
const TRefusal kRefusals[] = {
    {"RecordBeforeWriteStart", TStage::Loader, SimRecord(0x1111, 0x0000, Data(3)).Request,
     "before the start-of-write"},
    {"RecordWithWrongChecksum", TStage::WriteOpen, SimRecord(0x1112, 0x0000, Data(3), 1).Request,
     "wrong checksum"},
    {"RecordRunningPastTheLastAddress", TStage::WriteOpen,
     SimRecord(0x1113, 0xFFF0, Data(17)).Request, "past 0xFFFF"},
    {"FinalWithWrongKey", TStage::WriteOpen, SimFinal(kFinalCommandSeed ^ 1).Request, "wrong key"},
    {"EraseOutsideTheLoader", TStage::Firmware, SimErase(0x1114, 1).Request, "outside the loader"},
    {"RecordOutsideTheLoader", TStage::Firmware, SimRecord(0x1115, 0x0000, Data(3)).Request,
     "outside the loader"},
    {"UnknownCommandByte", TStage::Loader, SimCommand(0x1116, {0x33}, {}).Request,
     "unknown command byte 0x33"},
    {"MalformedProbe", TStage::Loader, SimCommand(0x1117, {0x5A, 0xC3, 0x00}, {}).Request,
     "malformed probe"},
    {"MalformedEnd", TStage::WriteOpen, SimCommand(0x1118, {0x45, 0x00}, {}).Request,
     "malformed end-of-write"},
    {"GarbageInTheLoader", TStage::Loader, {0x01, 0x02, 0x03}, "garbage"},
    {"PlainFrameWithBadChecksum", TStage::Firmware, {0xFF, 0xFF, 0x00, 0x80, 0x7F}, "garbage"},
    {"UnknownPlainRequest",
     TStage::Firmware,
     {0xFF, 0xFF, 0x00, 0x81, 0x7F},
     "unknown plain request"},
    {"ScrambledHeaderWithoutItsZeroByte",
     TStage::Loader,
     {0xEE, 0xEE, 0x01, 0x12, 0x34, 0x56},
     "garbage"},
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in failures instead
// of its raw bytes.
void PrintTo(const TRefusal& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class SimulatorRefusal : public SimFixture, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(SimulatorRefusal, IsNotAcknowledgedIsReportedAndTheDeviceCarriesOn) {
    const TRefusal& row = GetParam();
    StartSim();
    if (row.Stage != TStage::Firmware) {
        EnterLoader();
    }
    if (row.Stage == TStage::WriteOpen) {
        OpenWrite();
    }
    // The setup must leave no errors behind, or the check below could match one that the refused
    // request did not cause.
    ASSERT_TRUE(FSim->Report().Errors.empty());

    ExpectUnanswered(row.Request);
    EXPECT_TRUE(HasError(row.Error)) << "errors: " << testing::PrintToString(FSim->Report().Errors);
    EXPECT_TRUE(FSim->Report().Records.empty());
    EXPECT_TRUE(FSim->WrittenRuns().empty());
    EXPECT_FALSE(FSim->Report().Final);

    // The next good frame is understood again.
    if (row.Stage == TStage::Firmware) {
        // The follow-up depends on the stage, since the firmware leaves probes unanswered and the
        // loader leaves version requests unanswered.
        EXPECT_EQ(Exchange(SimVersionRequest(), 10), SimVersionReply({2, 0, 5}, 0));
    } else {
        ExpectAnswered(SimProbe(0x4242));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SimulatorRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.Name); });

class SimulatorStream : public SimFixture {};

TEST_F(SimulatorStream, NoiseBeforeAFrameIsReportedOnceAndTheFrameStillAnswered) {
    StartSim();
    // The noise ends in FF 00, which resembles the start of a plain frame, so the device has to
    // drop a false start and still find the real FF FF behind it.
    TBytes bytes = {0x13, 0x37, 0xFF, 0x00};
    const TBytes request = SimVersionRequest();
    bytes.insert(bytes.end(), request.begin(), request.end());
    EXPECT_EQ(Exchange(bytes, 10), SimVersionReply({2, 0, 5}, 0));
    const TSimReport report = FSim->Report();
    ASSERT_EQ(report.Errors.size(), 1u);
    EXPECT_NE(report.Errors[0].find("13 37 FF 00"), std::string::npos) << report.Errors[0];
}

TEST_F(SimulatorStream, RecordAfterTheEndOfWriteIsRefused) {
    StartSim();
    EnterLoader();
    OpenWrite();
    ExpectAnswered(SimEnd(0x6001));
    ExpectUnanswered(SimRecord(0x6002, 0x0000, {1}).Request);
    EXPECT_TRUE(HasError("after the end-of-write"));
}

}  // namespace
}  // namespace zov::test
