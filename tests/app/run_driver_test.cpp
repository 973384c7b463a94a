// The wizard's buttons, drop-down and timer as the run driver carries them out, seen
// through recorded widgets and scripted dialogs.
#include "app/run_driver.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <deque>
#include <optional>
#include <stdexcept>

#include "app/wizard_view.h"
#include "handover/main_queue.h"
#include "seen_widgets.h"
#include "support/pty_pair.h"
#include "support/scripted_dialogs.h"
#include "support/sim_frames.h"

namespace zov {
namespace {

using test::TPtyPair;
using test::TScriptedDialogs;
using test::TSeenWidgets;

// Scripted dialogs and recorded widgets surround a real run, port object and driver. The queue
// stands first because the run and the port object are built with it; members are destroyed in
// reverse, so it outlives them. The run has 7 records and the image is version 2.05, numbers that
// the tests below rely on.
struct DriverFixture : ::testing::Test {
    TMainQueue ui;
    TFlashRun run{ui, "205 PL", 7};
    TComm64 comm{ui};
    TScriptedDialogs dialogs;
    TSeenWidgets seen;
    TRunDriver driver{run, comm, dialogs, "2.05 PL", &seen};

    void SetUp() override {
        // The run is built without the port object, so this hook is its way to close the port, as
        // after a failure.
        run.ClosePort = [this] { comm.Disconnect(); };
    }
    // Some tests end with the port still open, such as a version question answered with no.
    void TearDown() override { comm.Disconnect(); }
};

constexpr const char* kStopText =
    "Czy napewno przerwać proces programowania ?\n"
    "Przerwanie programowania spowoduje, że urządzenie nie będzie działać !";

struct StopCase {
    TFlashState State;
    bool Asks;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const StopCase& Row, std::ostream* Os) {
        *Os << FlashStateName(Row.State) << (Row.Asks ? ", asks" : ", asks nothing");
    }
};

class StopTest : public DriverFixture, public ::testing::WithParamInterface<StopCase> {};

// With no answer scripted, the question counts as no: StopClick returns false and the run keeps
// its state. The second click is answered with yes. Where nothing is asked, the first click
// already returns true, so both paths end in ssRestart.
TEST_P(StopTest, AsksOnlyWhileTheDeviceIsHandledAndNoLeavesTheRun) {
    run.SetState(GetParam().State);
    EXPECT_EQ(driver.StopClick(), !GetParam().Asks);
    if (GetParam().Asks) {
        ASSERT_EQ(dialogs.Questions, std::vector<std::string>{kStopText});
        EXPECT_EQ(run.State(), GetParam().State);
        dialogs.Answers = {true};
        EXPECT_TRUE(driver.StopClick());
    } else {
        EXPECT_TRUE(dialogs.Questions.empty());
    }
    EXPECT_EQ(run.State(), ssRestart);
}

// The rows that ask run from ssIdentify, when the port has been opened, to ssFinalize. Before and
// after that, including a finished or failed run, Stop restarts at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopTest,
    ::testing::Values(StopCase{ssRestart, false}, StopCase{ssDipSwitch, false},
                      StopCase{ssPortSelect, false}, StopCase{ssIdentify, true},
                      StopCase{ssLoaderProbe, true}, StopCase{ssWriteRecord, true},
                      StopCase{ssFinalize, true}, StopCase{ssDone, false},
                      StopCase{ssFailed, false}, StopCase{ssFailedShown, false}));

TEST_F(DriverFixture, StopWithYesClosesThePort) {
    TPtyPair pty;
    run.SetState(ssPortSelect);
    ASSERT_TRUE(driver.NextOpenPort(pty.TerminalPath()));
    dialogs.Answers = {true};
    // Opening the port has moved the run on to ssIdentify, so this click asks and needs the
    // scripted yes.
    EXPECT_TRUE(driver.StopClick());
    EXPECT_FALSE(comm.Connected());
}

TEST_F(DriverFixture, NextInDipSwitchLightsStepTwoAndSetsTheBar) {
    run.SetState(ssDipSwitch);
    seen.Stop = false;
    // In ssDipSwitch no port is opened, so this name, which would fail in ssPortSelect, does not
    // matter.
    driver.Next("---");
    EXPECT_EQ(run.State(), ssPortSelect);
    EXPECT_EQ(seen.Colour(TStepPanel::DipSwitch), TPanelColour::Neutral);
    EXPECT_EQ(seen.Colour(TStepPanel::RS232), TPanelColour::Lit);
    EXPECT_TRUE(seen.Stop);
    EXPECT_TRUE(seen.PortChoice);
    EXPECT_EQ(seen.BarMaximum, 7);
    EXPECT_EQ(driver.ActivePanel(), TStepPanel::RS232);
}

TEST_F(DriverFixture, NextInPortSelectOpensTheTypedPort) {
    TPtyPair pty;
    run.SetState(ssPortSelect);
    seen.PortChoice = true;
    driver.Next(pty.TerminalPath());
    EXPECT_EQ(run.State(), ssIdentify);
    EXPECT_TRUE(comm.Connected());
    EXPECT_EQ(comm.DeviceName, pty.TerminalPath());
    EXPECT_FALSE(seen.PortChoice);
    EXPECT_EQ(seen.Colour(TStepPanel::FndZOV), TPanelColour::Lit);
    EXPECT_EQ(driver.ActivePanel(), TStepPanel::FndZOV);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DriverFixture, NextWithAPortThatDoesNotOpenSaysSoAndStays) {
    run.SetState(ssPortSelect);
    driver.Next("---");
    EXPECT_EQ(run.State(), ssPortSelect);
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{"Wybierz numer portu COM"});
    // The active panel follows the steps the driver has taken, not the run's state: SetState alone
    // made none active, and the failed Next adds none.
    EXPECT_EQ(driver.ActivePanel(), std::nullopt);
}

// The wizard's text stays the box's main text; below it the reason, for a technician to
// act on.
TEST_F(DriverFixture, APortHeldElsewhereSaysSoBelowTheWizardsText) {
    TPtyPair pty;
    // A second port object takes the terminal first, so the driver's own open finds it busy.
    TComm64 holder(ui);
    holder.DeviceName = pty.TerminalPath();
    ASSERT_TRUE(holder.Connect()) << holder.LastError().Text;
    run.SetState(ssPortSelect);
    driver.Next(pty.TerminalPath());
    EXPECT_EQ(run.State(), ssPortSelect);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0],
              "Wybierz numer portu COM\n" + pty.TerminalPath() + " is in use by another program");
    holder.Disconnect();
}

TEST_F(DriverFixture, AMissingPortSaysWhyBelowTheWizardsText) {
    run.SetState(ssPortSelect);
    driver.Next("/dev/zov-no-such-port");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    const std::string& shown = dialogs.Messages[0];
    // With position 0, rfind matches at the start alone, so this is a starts-with check; the
    // wording of the reason after it is left open, apart from the port's name.
    EXPECT_EQ(shown.rfind("Wybierz numer portu COM\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("/dev/zov-no-such-port"), std::string::npos) << shown;
}

TEST_F(DriverFixture, UnreadablePortEntriesAreShownAndTheOthersListed) {
    // The lister fills the list with the names it could read and returns one text for each entry
    // it could not.
    driver.SetPortLister([](std::vector<std::string>& List) {
        List = {"COM1", "COM2"};
        return std::vector<std::string>{"Invalid data type for 'A'", "Invalid data type for 'B'"};
    });
    driver.FillPortList();
    EXPECT_EQ(seen.PortList, (std::vector<std::string>{"COM1", "COM2"}));
    // Shown by the timer, over the window, and once: a refill does not show it again.
    EXPECT_TRUE(dialogs.Messages.empty());
    driver.Tick();
    const std::string lead =
        "Nie da się odczytać nazwy portu z niektórych wpisów systemowej listy portów; "
        "pozostałe porty są na liście.\n";
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{lead + "Invalid data type for 'A'\n"
                                                                "Invalid data type for 'B'"});
    driver.FillPortList();
    driver.Tick();
    EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(DriverFixture, NextClearsAttemptsInEveryStateAndMovesOnlyFromItsOwn) {
    struct Row {
        TFlashState Before, After;
    };
    // Of these states only ssDone moves, back to ssRestart. The attempts go to 0 in all five.
    for (const Row& row :
         {Row{ssRestart, ssRestart}, Row{ssIdentify, ssIdentify}, Row{ssWriteRecord, ssWriteRecord},
          Row{ssDone, ssRestart}, Row{ssFailedShown, ssFailedShown}}) {
        run.SetState(row.Before);
        // Two attempts counted in the row's own state give Next something to clear; without them
        // the final 0 would prove nothing.
        run.CountAttempt(row.Before, 10);
        run.CountAttempt(row.Before, 10);
        ASSERT_EQ(run.Attempts(), 2);
        driver.Next("---");
        EXPECT_EQ(run.State(), row.After) << static_cast<int>(row.Before);
        EXPECT_EQ(run.Attempts(), 0) << static_cast<int>(row.Before);
    }
}

TEST_F(DriverFixture, NextInRestartDisablesStop) {
    run.SetState(ssRestart);
    driver.Next("---");
    EXPECT_FALSE(seen.Stop);
}

TEST_F(DriverFixture, TickLightsStepOneAndDisablesNextInLoaderProbe) {
    run.SetState(ssDipSwitch);
    driver.Tick();
    EXPECT_EQ(seen.Colour(TStepPanel::DipSwitch), TPanelColour::Lit);
    run.SetState(ssLoaderProbe);
    driver.Tick();
    EXPECT_FALSE(seen.Next);
}

TEST_F(DriverFixture, FailurePaintsTheActivePanelRedAndShowsItsText) {
    TPtyPair pty;
    run.SetState(ssPortSelect);
    driver.Next(pty.TerminalPath());
    run.SetState(ssFailed);  // entered from ssIdentify: the identification text
    EXPECT_EQ(driver.Tick(), TRunOutcome::Failed);
    EXPECT_EQ(seen.Colour(TStepPanel::FndZOV), TPanelColour::Failed);
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{"Nie wykryto urządzenia"});
    // The state leaves ssFailed once the box was shown, so that a later tick does not find the
    // same failure again.
    EXPECT_EQ(run.State(), ssFailedShown);
    EXPECT_FALSE(comm.Connected());
}

TEST_F(DriverFixture, FailureWithoutAnActivePanelPaintsNothing) {
    // No Next has run, so there is no active panel to paint red; the failure must still reach
    // ssFailedShown.
    run.SetState(ssFailed);
    driver.Tick();
    for (auto colour : seen.Colours) {
        EXPECT_NE(colour, TPanelColour::Failed);
    }
    EXPECT_EQ(run.State(), ssFailedShown);
}

TEST_F(DriverFixture, VersionQuestionAnsweredNoRestartsWithThePortOpen) {
    TPtyPair pty;
    run.SetState(ssPortSelect);
    driver.Next(pty.TerminalPath());
    run.SetState(ssImageNewer);
    // No answer is scripted, so the question counts as no. Unlike a failure, a refusal leaves the
    // port open.
    EXPECT_EQ(driver.Tick(), TRunOutcome::Declined);
    EXPECT_EQ(dialogs.Questions,
              std::vector<std::string>{
                  "Ładowana wersja programu (2.05 PL) jest nowszą wersją programu dla tego "
                  "urządzenia !\nCzy przeprowadzić programowanie ?"});
    EXPECT_EQ(seen.Colour(TStepPanel::FndZOV), TPanelColour::Neutral);
    EXPECT_EQ(run.State(), ssRestart);
    EXPECT_TRUE(comm.Connected());
}

// The tick after each version outcome, entered by the device's version reply on an open
// port: what the box shows, whether the port is still open while it shows, and where the
// run goes.
struct TVersionTickCase {
    const char* name;
    std::array<std::uint8_t, 3> digits;
    std::deque<bool> answers;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    // Also the expected state of the port after the tick; a row without a box uses it for that
    // alone.
    bool openWhileShown;
    TFlashState after;
    // Empty when the run goes on, to ssLoaderProbe in these rows; a value tells how it ended.
    std::optional<TRunOutcome> outcome;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const TVersionTickCase& Row, std::ostream* Os) { *Os << Row.name; }
};

class VersionTick : public DriverFixture, public ::testing::WithParamInterface<TVersionTickCase> {};

TEST_P(VersionTick, ShowsItsBoxWithThePortAsTheRuleSaysAndMovesOn) {
    const TVersionTickCase& c = GetParam();
    TPtyPair pty;
    run.SetState(ssPortSelect);
    ASSERT_TRUE(driver.NextOpenPort(pty.TerminalPath()));
    const TBytes reply = test::SimVersionReply(c.digits, 0);
    // The reply goes through the run's own handler, so the run itself chooses the state that the
    // tick meets, which SetState would bypass.
    run.HandleVersionReply(reply.data(), static_cast<std::int32_t>(reply.size()));
    std::vector<bool> openWhileShown;
    std::vector<TFlashState> stateWhileShown;
    // Called while a box is up. Tick returns after the box has closed, so the port and the state
    // at that moment have to be noted here.
    const auto note = [&](const std::string&) {
        openWhileShown.push_back(comm.Connected());
        stateWhileShown.push_back(run.State());
    };
    // Both hooks refer to vectors local to this test while dialogs belongs to the fixture, so no
    // box may show after the body ends.
    dialogs.WhileAsking = note;
    dialogs.WhileShowing = note;
    dialogs.Answers = c.answers;

    EXPECT_EQ(driver.Tick(), c.outcome);
    EXPECT_EQ(dialogs.Questions, c.questions);
    EXPECT_EQ(dialogs.Messages, c.messages);
    // One entry for each expected box: with one question and no message, one value; in the row
    // Same, none, which also proves that no box came up.
    EXPECT_EQ(openWhileShown,
              std::vector<bool>(c.questions.size() + c.messages.size(), c.openWhileShown));
    if (!c.messages.empty()) {
        // The wizard has restarted before the message shows.
        EXPECT_EQ(stateWhileShown, std::vector<TFlashState>{ssRestart});
    }
    EXPECT_EQ(run.State(), c.after);
    EXPECT_EQ(comm.Connected(), c.openWhileShown);
}

const std::string kNotNewer =
    "Ładowana wersja programu (2.05 PL) nie jest nowszą wersją programu dla tego urządzenia "
    "(2.10)!\nCzy przeprowadzić programowanie ?";
const std::string kNewer =
    "Ładowana wersja programu (2.05 PL) jest nowszą wersją programu dla tego urządzenia "
    "!\nCzy przeprowadzić programowanie ?";

// The image is 2.05. Digits 2, 1, 0 read as 2.10, so the image is not newer; 2, 0, 4 as 2.04, so
// it is; 2, 0, 5 match and go on to ssLoaderProbe unasked. A yes leads there too, a no to
// ssRestart with the port open. The rows with a first digit of 1 or 0 give WrongDevice: a message,
// no question, and the port closed before it shows.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, VersionTick,
    ::testing::Values(
        TVersionTickCase{
            "NotNewerYes", {2, 1, 0}, {true}, {kNotNewer}, {}, true, ssLoaderProbe, std::nullopt},
        TVersionTickCase{"NotNewerNo",
                         {2, 1, 0},
                         {false},
                         {kNotNewer},
                         {},
                         true,
                         ssRestart,
                         TRunOutcome::Declined},
        TVersionTickCase{"Same", {2, 0, 5}, {}, {}, {}, true, ssLoaderProbe, std::nullopt},
        TVersionTickCase{
            "NewerYes", {2, 0, 4}, {true}, {kNewer}, {}, true, ssLoaderProbe, std::nullopt},
        TVersionTickCase{
            "NewerNo", {2, 0, 4}, {false}, {kNewer}, {}, true, ssRestart, TRunOutcome::Declined},
        TVersionTickCase{"WrongDevice",
                         {1, 9, 9},
                         {},
                         {},
                         {"Połączono z urządzeniem ZOV-100 v1.99.\nTen program nie jest "
                          "przeznaczony do tego urządzenia!"},
                         false,
                         ssRestart,
                         TRunOutcome::WrongDevice},
        // Two digits after the point, a leading zero kept: 105 is 1.05, not 1.5.
        TVersionTickCase{"WrongDeviceOneOhFive",
                         {1, 0, 5},
                         {},
                         {},
                         {"Połączono z urządzeniem ZOV-100 v1.05.\nTen program nie jest "
                          "przeznaczony do tego urządzenia!"},
                         false,
                         ssRestart,
                         TRunOutcome::WrongDevice},
        TVersionTickCase{"WrongDeviceFive",
                         {0, 0, 5},
                         {},
                         {},
                         {"Połączono z urządzeniem ZOV-100 v0.05.\nTen program nie jest "
                          "przeznaczony do tego urządzenia!"},
                         false,
                         ssRestart,
                         TRunOutcome::WrongDevice}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DriverFixture, TypedNameIsRememberedAndSurvivesARefill) {
    driver.PortTyped("/dev/zov-typed");
    EXPECT_FALSE(comm.Connected());
    EXPECT_NE(comm.DeviceName, "/dev/zov-typed");  // typing tries no port
    // The refill rebuilds the list of ports; the typed name need not be in it to stay in the box.
    driver.FillPortList();
    EXPECT_EQ(seen.PortText, "/dev/zov-typed");
}

TEST_F(DriverFixture, PickedPortIsTriedAndLeftClosed) {
    TPtyPair pty;
    // Picking differs from typing: the name reaches the port object and is tried at once.
    driver.PortPicked(pty.TerminalPath());
    EXPECT_EQ(driver.PortName(), pty.TerminalPath());
    EXPECT_EQ(comm.DeviceName, pty.TerminalPath());
    EXPECT_FALSE(comm.Connected());
    // The try closed it again: the port can be taken at once.
    EXPECT_TRUE(comm.Connect());
}

TEST_F(DriverFixture, IdleShowsTheRecordBeingWritten) {
    run.FRecordIndex = 3;
    driver.AppIdle();
    EXPECT_EQ(seen.Bar, 3);
    run.FRecordIndex = -1;
    driver.AppIdle();
    EXPECT_EQ(seen.Bar, -1);
}

// The bar as both windows show it: its end is the image's record count, but never 0 (a
// range of 0 to 0 is a busy animation); the record being written never shows past it.
struct TBarCase {
    std::int32_t Records;
    std::int32_t RecordIndex;
    std::int32_t End;
    std::int32_t Shown;
};

class BarOfTheRun : public ::testing::TestWithParam<TBarCase> {};

// The record count is fixed when the run is built, so each row builds its own instead of using the
// fixture's 7.
TEST_P(BarOfTheRun, EndsAtTheRecordCountAndNeverShowsPastIt) {
    const TBarCase& row = GetParam();
    TMainQueue ui;
    TFlashRun run{ui, "205 PL", row.Records};
    TComm64 comm{ui};
    TScriptedDialogs dialogs;
    TSeenWidgets seen;
    TRunDriver driver{run, comm, dialogs, "2.05 PL", &seen};
    run.SetState(ssDipSwitch);
    ASSERT_TRUE(driver.NextToPortSelect());
    EXPECT_EQ(seen.BarMaximum, row.End);
    run.FRecordIndex = row.RecordIndex;
    driver.AppIdle();
    EXPECT_EQ(seen.Bar, row.Shown);
}

// The shown value is the index cut at the end: 9 of 7 shows 7. With 0 records the end is raised to
// 1, so index 3 shows 1. An index of -1 passes below the range unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, BarOfTheRun,
                         ::testing::Values(TBarCase{7, 0, 7, 0}, TBarCase{7, 7, 7, 7},
                                           TBarCase{7, 9, 7, 7}, TBarCase{7, -1, 7, -1},
                                           TBarCase{0, 0, 1, 0}, TBarCase{0, 3, 1, 1},
                                           TBarCase{1, 1, 1, 1}));

TEST_F(DriverFixture, TimerTickDropsAFailureOfItsHandling) {
    run.SetState(ssFailed);
    // The box throws from inside the tick. The message count of 1 below shows that the handling
    // got as far as the box before its exception was dropped.
    dialogs.WhileShowing = [](const std::string&) { throw std::runtime_error("box failed"); };
    EXPECT_NO_THROW(WizardTimerTick(&driver));
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NO_THROW(WizardTimerTick(nullptr));  // before the run is attached
}

TEST(WizardViewTest, SuccessLightsTheLastStepAndResetPaintsEveryPanelAfresh) {
    TSeenWidgets seen;
    TWizardView view(seen);
    // Red everywhere first, so that the panels expected neutral or lit must have been repainted.
    seen.Colours.fill(TPanelColour::Failed);
    view.ShowSuccess();
    EXPECT_EQ(seen.Colour(TStepPanel::KoniecProg), TPanelColour::Lit);
    EXPECT_EQ(seen.Colour(TStepPanel::Prog), TPanelColour::Neutral);
    // Index 5 is the last step's text, which success replaces and ResetView puts back.
    EXPECT_EQ(seen.Texts[5], "ZOV 100 zostało prawidłowo zaprogramowane!");
    EXPECT_TRUE(seen.Next);
    EXPECT_FALSE(seen.Stop);
    view.ResetView();
    EXPECT_EQ(seen.Colour(TStepPanel::DipSwitch), TPanelColour::Lit);
    for (TStepPanel panel : {TStepPanel::RS232, TStepPanel::FndZOV, TStepPanel::ClrMemory,
                             TStepPanel::Prog, TStepPanel::KoniecProg}) {
        EXPECT_EQ(seen.Colour(panel), TPanelColour::Neutral);
    }
    EXPECT_EQ(seen.Texts[5], "Zakończnie programowania");
}

}  // namespace
}  // namespace zov
