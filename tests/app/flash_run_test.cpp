#include "app/flash_run.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cctype>

#include "link/frames.h"
#include "support/direct_ui_thread.h"
#include "support/sim_frames.h"

namespace zov {
namespace {

using test::TDirectUiThread;

// A run for the image "205 PL" with 4 records, whose ClosePort only counts its calls, so no real
// port is needed.
struct RunFixture : ::testing::Test {
    TDirectUiThread ui;
    TFlashRun run{ui, "205 PL", 4};
    int portCloses = 0;

    void SetUp() override {
        run.ClosePort = [this] { ++portCloses; };
    }
    // Version replies count only in the identification state, so the tests that hand one in must
    // enter it first.
    void EnterIdentify() { run.SetState(ssIdentify); }
};

// The flag comes first here but last in SimVersionReply; swapping the two would turn a digit into
// the flag.
std::vector<std::uint8_t> VersionReply(std::uint8_t flag, std::uint8_t d1, std::uint8_t d2,
                                       std::uint8_t d3) {
    return test::SimVersionReply({d1, d2, d3}, flag);
}

struct VersionCase {
    std::uint8_t d1, d2, d3;
    const char* image;
    std::int32_t deviceVersion;
    const char* text;
    TFlashState next;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const VersionCase& Row, std::ostream* Os) {
        *Os << int(Row.d1) << "." << int(Row.d2) << int(Row.d3) << " against " << Row.image;
    }
};

class VersionReplyTest : public ::testing::TestWithParam<VersionCase> {};

// A whole reply with a clear flag must settle three things in one call: the next state, the number
// and the text.
TEST_P(VersionReplyTest, ComparesWithTheImage) {
    const auto& c = GetParam();
    TDirectUiThread ui;
    TFlashRun run(ui, c.image, 1);
    run.SetState(ssIdentify);
    const auto frame = VersionReply(0, c.d1, c.d2, c.d3);
    run.HandleVersionReply(frame.data(), static_cast<std::int32_t>(frame.size()));
    EXPECT_EQ(run.State(), c.next);
    EXPECT_EQ(run.DeviceVersion(), c.deviceVersion);
    EXPECT_EQ(run.DeviceVersionText(), c.text);
}

// A device at 199 ends in ssWrongDevice for both images tried, even for "100", which is older than
// the device. From 200 up the two numbers are compared: image 205 against device 200 is newer,
// against 205 the same, against 210 not newer. Letters and blanks after the digits, as in "205
// PL", do not disturb the comparison.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionReplyTest,
    ::testing::Values(VersionCase{2, 0, 5, "205 PL", 205, "2.05", ssImageSame},
                      VersionCase{1, 9, 9, "205 PL", 199, "1.99", ssWrongDevice},
                      VersionCase{1, 9, 9, "100", 199, "1.99", ssWrongDevice},
                      VersionCase{2, 0, 0, "205 PL", 200, "2.00", ssImageNewer},
                      VersionCase{2, 0, 0, "200", 200, "2.00", ssImageSame},
                      VersionCase{2, 1, 0, "205 PL", 210, "2.10", ssImageNotNewer},
                      VersionCase{2, 12, 0, "205 PL", 320, "2.120", ssImageNotNewer},
                      // A letter counts as 0: A05 is 5, older than any device of 200 or more.
                      VersionCase{2, 0, 0, "A05", 200, "2.00", ssImageNotNewer}));

// The digits 2, 0, 5 match the image, so a run that overlooked the flag would move to ssImageSame.
// That makes the unchanged state proof that the flag alone stopped the reply.
TEST_F(RunFixture, VersionReplyWithFlagSetChangesNothing) {
    EnterIdentify();
    const auto frame = VersionReply(1, 2, 0, 5);
    run.HandleVersionReply(frame.data(), 10);
    EXPECT_EQ(run.State(), ssIdentify);
    EXPECT_EQ(run.DeviceVersion(), 0);
}

// The buffer holds a complete reply, but the size passed is 8, which ends just before the units
// digit at index 8. The size argument must therefore be heeded, not only the length byte inside
// the frame.
TEST_F(RunFixture, VersionReplyTooShortToHoldTheDigitsIsIgnored) {
    EnterIdentify();
    const auto frame = VersionReply(0, 2, 0, 5);
    run.HandleVersionReply(frame.data(), 8);
    EXPECT_EQ(run.State(), ssIdentify);
    EXPECT_EQ(run.DeviceVersion(), 0);
}

// Whole plain frames as the receive path hands them over: sync, byte 2, length byte L,
// L - 1 bytes of code and data, then the checksum.
std::vector<std::uint8_t> PlainFrame(std::vector<std::uint8_t> afterLength) {
    std::vector<std::uint8_t> frame(4 + afterLength.size() + 1, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFF;
    frame[2] = 0x01;
    frame[3] = static_cast<std::uint8_t>(afterLength.size() + 1);
    std::copy(afterLength.begin(), afterLength.end(), frame.begin() + 4);
    // The checksum's byte is still 0 here, so it adds nothing to its own sum.
    frame.back() = Checksum8(frame.data(), static_cast<std::int32_t>(frame.size()));
    return frame;
}

struct MalformedReplyCase {
    const char* what;
    std::vector<std::uint8_t> afterLength;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const MalformedReplyCase& Row, std::ostream* Os) { *Os << Row.what; }
};

class MalformedVersionReply : public ::testing::TestWithParam<MalformedReplyCase> {};

// These frames get their checksum from Checksum8 like the good ones, so a refusal has to come from
// the length or the flag. A refused reply leaves the number at 0 and the text empty.
TEST_P(MalformedVersionReply, CarriesNoVersion) {
    TDirectUiThread ui;
    TFlashRun run(ui, "205", 1);
    run.SetState(ssIdentify);
    const auto frame = PlainFrame(GetParam().afterLength);
    run.HandleVersionReply(frame.data(), static_cast<std::int32_t>(frame.size()));
    EXPECT_EQ(run.State(), ssIdentify);
    EXPECT_EQ(run.DeviceVersion(), 0);
    EXPECT_EQ(run.DeviceVersionText(), "");
}

// Each row but the last adds one byte to the row before, up to two digits. The last row is long
// enough for a version and differs from a good reply only in its flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedVersionReply,
    ::testing::Values(MalformedReplyCase{"L1, checksum only", {}},
                      MalformedReplyCase{"L2, code only", {0x80}},
                      MalformedReplyCase{"L3, flag only", {0x80, 0x00}},
                      MalformedReplyCase{"L4, one digit", {0x80, 0x00, 0x02}},
                      // Nine bytes: the checksum would be read as the units digit.
                      MalformedReplyCase{"L5, two digits", {0x80, 0x00, 0x02, 0x00}},
                      MalformedReplyCase{"L6, flag set", {0x80, 0x01, 0x02, 0x00, 0x05}}),
    [](const auto& row) {
        // Google Test allows no blanks or commas in a test name, so each such character becomes an
        // underscore: "L2, code only" turns into "L2__code_only".
        std::string name = row.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

// The second frame has length byte 7 and an extra 0x77 after the digits; the extra byte must
// neither spoil the reply nor enter the version. Each frame gets a run of its own, because the
// first one leaves ssIdentify.
TEST(VersionReplyLength, SixIsTheShortestLengthByteThatCarriesAVersion) {
    TDirectUiThread ui;
    for (const std::vector<std::uint8_t>& data :
         {std::vector<std::uint8_t>{0x80, 0x00, 0x02, 0x00, 0x05},
          std::vector<std::uint8_t>{0x80, 0x00, 0x02, 0x00, 0x05, 0x77}}) {
        TFlashRun run(ui, "205", 1);
        run.SetState(ssIdentify);
        const auto frame = PlainFrame(data);
        run.HandleVersionReply(frame.data(), static_cast<std::int32_t>(frame.size()));
        // Without the int cast the length byte would be printed as a character.
        EXPECT_EQ(run.State(), ssImageSame) << "length byte " << int(frame[3]);
        EXPECT_EQ(run.DeviceVersion(), 205);
    }
}

// The caller names the state in which the reply came in, and the run moves only while it is still
// there.
TEST_F(RunFixture, LoaderReplyMovesOnlyFromTheStateItArrivedIn) {
    EnterIdentify();
    run.HandleLoaderReply(ssIdentify);
    EXPECT_EQ(run.State(), ssLoaderFound);
    run.HandleLoaderReply(ssLoaderProbe);  // stale: the state has moved on
    EXPECT_EQ(run.State(), ssLoaderFound);
}

// With a limit of 10, calls 1 to 11 leave the run where it is and the 12th fails it. The port is
// closed once, by that failure.
TEST_F(RunFixture, CountAttemptFailsRightAfterLimitPlusTwoCommands) {
    EnterIdentify();
    for (int sent = 1; sent <= 11; ++sent) {
        run.CountAttempt(ssIdentify, 10);
        ASSERT_EQ(run.State(), ssIdentify) << "after command " << sent;
    }
    run.CountAttempt(ssIdentify, 10);
    EXPECT_EQ(run.State(), ssFailed);
    EXPECT_EQ(run.ErrorText(), kNoDeviceText);
    EXPECT_EQ(portCloses, 1);
}

// Four counts are as many as a limit of 3 allows, so the fifth would fail the run if it were still
// in ssErase1. After the move it is dropped: it neither fails the new state nor adds to its count,
// which starts at 0.
TEST_F(RunFixture, CountAttemptForAStateThatMovedOnIsDropped) {
    run.SetState(ssErase1);
    for (int i = 0; i < 4; ++i) {
        run.CountAttempt(ssErase1, 3);
    }
    run.MoveState(ssErase1, ssErase1Done);  // the acknowledgement won the race
    run.CountAttempt(ssErase1, 3);
    EXPECT_EQ(run.State(), ssErase1Done);
    EXPECT_EQ(run.Attempts(), 0);
    EXPECT_EQ(portCloses, 0);
}

// Entering a state again is a fresh start for its attempts, even though the state itself does not
// change.
TEST_F(RunFixture, SetStateToTheSameStateClearsAttempts) {
    EnterIdentify();
    run.CountAttempt(ssIdentify, 10);
    run.CountAttempt(ssIdentify, 10);
    ASSERT_EQ(run.Attempts(), 2);
    run.SetState(ssIdentify);
    EXPECT_EQ(run.Attempts(), 0);
}

struct FailureTextCase {
    TFlashState from;
    std::string text;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const FailureTextCase& Row, std::ostream* Os) {
        *Os << FlashStateName(Row.from);
    }
};

class FailureTextTest : public ::testing::TestWithParam<FailureTextCase> {};

// The text depends on the state the run was in when it failed, so that state is entered first and
// ssFailed second.
TEST_P(FailureTextTest, EveryFailedStepHasItsOwnText) {
    TDirectUiThread ui;
    TFlashRun run(ui, "205", 4);
    int closes = 0;
    run.ClosePort = [&] { ++closes; };
    run.SetState(GetParam().from);
    // The index counts from 0 and the text from 1: index 2 of 4 records reads "rekord 3 z 4".
    run.FRecordIndex = 2;
    run.SetState(ssFailed);
    EXPECT_EQ(run.State(), ssFailed);
    EXPECT_EQ(run.ErrorText(), GetParam().text);
    EXPECT_FALSE(run.ErrorText().empty());
    EXPECT_EQ(closes, 1);
}

// The record number appears only for ssWriteRecord; the other rows expect their text with nothing
// added, though the index is set for them too.
INSTANTIATE_TEST_SUITE_P(Cases, FailureTextTest,
                         ::testing::Values(FailureTextCase{ssIdentify, kNoDeviceText},
                                           FailureTextCase{ssLoaderProbe, kNoDeviceText},
                                           FailureTextCase{ssImageNewer, kNoDeviceText},
                                           FailureTextCase{ssErase1, kEraseFailedText},
                                           FailureTextCase{ssErase2, kEraseFailedText},
                                           FailureTextCase{
                                               ssWriteRecord,
                                               std::string(kProgramFailedText) + " (rekord 3 z 4)"},
                                           FailureTextCase{ssWriteEnd, kWriteEndFailedText}));

// The device's failure answer is kept for the worker only while the erase it answers is
// still the state, and is taken once.
TEST_F(RunFixture, RefusalIsKeptForItsStateAndTakenOnce) {
    run.SetState(ssErase1);
    EXPECT_FALSE(run.TakeRefusal(ssErase1));
    run.HandleRefusal(ssErase1);
    EXPECT_FALSE(run.TakeRefusal(ssErase2));  // asked for another state: it is gone
    run.HandleRefusal(ssErase1);
    EXPECT_TRUE(run.TakeRefusal(ssErase1));
    EXPECT_FALSE(run.TakeRefusal(ssErase1));
    run.HandleRefusal(ssErase2);  // a state that does not hold
    EXPECT_FALSE(run.TakeRefusal(ssErase1));
    run.HandleRefusal(ssErase1);
    run.MoveState(ssErase1, ssErase1Done);
    run.MoveState(ssErase1Done, ssErase2);
    EXPECT_FALSE(run.TakeRefusal(ssErase2));  // a move forgets it
    run.HandleRefusal(ssErase2);
    run.SetState(ssRestart);
    run.SetState(ssErase2);
    EXPECT_FALSE(run.TakeRefusal(ssErase2));
}

}  // namespace
}  // namespace zov
