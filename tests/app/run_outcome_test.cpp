// The exit codes that every program takes from one table, as README's table states them.
#include "app/run_outcome.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/startup.h"

namespace zov {
namespace {

// Rows fill the fields by position, so their order here must match the braces in the table below.
// RecordFailed is true when the run's line could not be written.
struct TRecordedCase {
    TRunOutcome Outcome;
    bool RecordFailed;
    int ExitCode;
};

class RecordedRun : public ::testing::TestWithParam<TRecordedCase> {};

// Outcome and flag go in together because the flag can override the outcome: Programmed gives 0
// with false, but 7 with true.
TEST_P(RecordedRun, IsProgrammedOnlyWhenAlsoOnRecord) {
    EXPECT_EQ(RecordedExitCode(GetParam().Outcome, GetParam().RecordFailed), GetParam().ExitCode);
}

// Interrupted appears with both flags: 130 when its line was written, 7 when it was not. An exit
// code tied to an outcome is therefore seen only if the record succeeded.
INSTANTIATE_TEST_SUITE_P(Cases, RecordedRun,
                         // A line not written is 7, whatever the run did.
                         ::testing::Values(TRecordedCase{TRunOutcome::Programmed, false, 0},
                                           TRecordedCase{TRunOutcome::Programmed, true, 7},
                                           TRecordedCase{TRunOutcome::WrongDevice, true, 7},
                                           TRecordedCase{TRunOutcome::Interrupted, true, 7},
                                           TRecordedCase{TRunOutcome::Declined, false, 6},
                                           TRecordedCase{TRunOutcome::PortNotOpened, true, 7},
                                           TRecordedCase{TRunOutcome::Interrupted, false, 130}));

// The first argument says whether every device was programmed, the second whether recording
// failed. All four combinations are covered: a failed record gives 7 even when devices failed too,
// so 1 is left for failed devices whose lines were all written.
TEST(StationEnding, IsZeroOnlyWhenEveryDeviceWasProgrammedAndRecorded) {
    EXPECT_EQ(StationExitCode(true, false), 0);
    EXPECT_EQ(StationExitCode(true, true), 7);
    EXPECT_EQ(StationExitCode(false, false), 1);
    EXPECT_EQ(StationExitCode(false, true), 7);
}

// An empty optional means that the verdict gives no exit code and the program goes on; a number
// ends it with that code.
struct TVerdictCase {
    TStartupVerdict Verdict;
    std::optional<int> Wizard;
    std::optional<int> CommandLine;
};

class ImageVerdict : public ::testing::TestWithParam<TVerdictCase> {};

// Each verdict is put to both front ends, so a change made for one of them cannot silently alter
// the other.
TEST_P(ImageVerdict, EndsTheProgramWithCodeThreeOrLetsItGoOn) {
    EXPECT_EQ(StartupExitCode(GetParam().Verdict, TStartupFrontEnd::Wizard), GetParam().Wizard);
    EXPECT_EQ(StartupExitCode(GetParam().Verdict, TStartupFrontEnd::CommandLine),
              GetParam().CommandLine);
}

// Only ReadError separates the two columns. Both refusals end either program with 3, and Accepted
// ends neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageVerdict,
    ::testing::Values(TVerdictCase{TStartupVerdict::Accepted, std::nullopt, std::nullopt},
                      TVerdictCase{TStartupVerdict::LoadRefused, 3, 3},
                      TVerdictCase{TStartupVerdict::KindRefused, 3, 3},
                      // The wizard shows the unreadable file and stays, with no run.
                      TVerdictCase{TStartupVerdict::ReadError, std::nullopt, 3}));

}  // namespace
}  // namespace zov
