// A run put together in one place: the run's own failure closes the port that the
// assembly's driver opened, the worker's view reaches the wizard's widgets, and Shutdown
// leaves no open port.
#include "app/run_assembly.h"

#include <gtest/gtest.h>

#include <chrono>

#include "handover/main_queue.h"
#include "run_fakes.h"
#include "seen_widgets.h"
#include "support/fake_clock.h"
#include "support/pty_pair.h"
#include "support/recording_log.h"
#include "support/scripted_dialogs.h"

namespace zov {
namespace {

using namespace std::chrono_literals;

struct AssemblyFixture : ::testing::Test {
    TMainQueue ui;
    test::TRecordingLog log;
    TRecordList records;
    TRunImage image{records, "205 PL", "2.05 PL"};
    test::TFakeClock clock;
    test::TScriptedDialogs dialogs;
    test::TSeenWidgets seen;
    test::TPtyPair pty;

    // The worker's pauses pass at once on the fake clock; a real millisecond each keeps
    // its loop from filling a core.
    void SetUp() override { clock.RealPauseMicros = 1000; }
};

TEST_F(AssemblyFixture, TheRunsFailureClosesThePortItsDriverOpened) {
    TRunAssembly assembly(ui, log, image, seen, dialogs, clock);
    assembly.Run().SetState(ssPortSelect);
    ASSERT_TRUE(assembly.Driver().NextOpenPort(pty.TerminalPath()));
    ASSERT_TRUE(assembly.DataMod().Comm.Connected());

    assembly.Run().MoveState(assembly.Run().State(), ssFailed);
    ASSERT_TRUE(ui.RunUntil([&] { return assembly.Run().State() == ssFailed; }, 5s));
    EXPECT_FALSE(assembly.DataMod().Comm.Connected());
}

TEST_F(AssemblyFixture, TheWorkersFirstTurnLightsStepOneOnTheWizardsWidgets) {
    TRunAssembly assembly(ui, log, image, seen, dialogs, clock);
    assembly.Start();
    ASSERT_TRUE(
        ui.RunUntil([&] { return seen.Colour(TStepPanel::DipSwitch) == TPanelColour::Lit; }, 5s));
    EXPECT_TRUE(seen.Next);
    EXPECT_FALSE(seen.Stop);
}

TEST_F(AssemblyFixture, ShutdownDuringIdentificationClosesThePort) {
    test::TRecordingView view;
    TRunAssembly assembly(ui, log, image, view, dialogs, clock);
    assembly.Start();
    ASSERT_TRUE(ui.RunUntil(
        [&] { return assembly.Run().State() == ssDipSwitch && !view.Updates().empty(); }, 5s));
    EXPECT_EQ(view.Updates().front(), "reset");
    ASSERT_TRUE(assembly.Driver().NextToPortSelect());
    ASSERT_TRUE(assembly.Driver().NextOpenPort(pty.TerminalPath()));

    assembly.Shutdown();
    EXPECT_FALSE(assembly.DataMod().Comm.Connected());
}

}  // namespace
}  // namespace zov
