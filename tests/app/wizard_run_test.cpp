// A wizard's run put together once its main window has loaded the image: what a refused,
// an unreadable and an accepted image each lead to, and in which order.
#include "wizard/wizard_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "handover/main_queue.h"
#include "seen_widgets.h"
#include "support/fake_clock.h"
#include "support/handmade_container.h"
#include "support/recorded_messages.h"
#include "support/recording_log.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

using namespace std::chrono_literals;

struct WizardRunFixture : ::testing::Test {
    TMainQueue ui;
    test::TFakeClock clock;
    test::TScriptedDialogs dialogs;
    test::TSeenWidgets seen;
    test::TRecordedMessages messages;
    test::TTempDir dir;
    TBytes embedded = test::HandContainer({}, {test::THandRecord{}, test::THandRecord{}});
    std::vector<std::string> steps;
    test::TRecordingLog* logWindow = nullptr;

    void SetUp() override { clock.RealPauseMicros = 1000; }

    std::unique_ptr<TWizardRun> Make(const TWizardStartup& startup) {
        return std::make_unique<TWizardRun>(
            startup, ui, seen, dialogs, clock,
            [this] {
                steps.push_back("log window");
                auto log = std::make_unique<test::TRecordingLog>();
                logWindow = log.get();
                return log;
            },
            [this](TRunDriver&) { steps.push_back("attach"); });
    }
};

TEST_F(WizardRunFixture, AnAcceptedImageGetsItsLogWindowThenARunningRunGivenToTheWindow) {
    const TWizardStartup startup(messages, embedded, {});
    auto run = Make(startup);
    EXPECT_EQ(run->ExitCode(), std::nullopt);
    ASSERT_NE(run->Assembly(), nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"log window", "attach"}));
    // The run was started: the worker's first turn lights step 1.
    ASSERT_TRUE(
        ui.RunUntil([&] { return seen.Colour(TStepPanel::DipSwitch) == TPanelColour::Lit; }, 5s));
    // The data module's trace reaches the log window.
    run->Assembly()->DataMod().SendIdentify();
    ASSERT_NE(logWindow, nullptr);
    EXPECT_FALSE(logWindow->Lines().empty());
    run->Shutdown();
    EXPECT_FALSE(run->Assembly()->DataMod().Comm.Connected());
}

TEST_F(WizardRunFixture, ARefusedImageEndsTheProgramWithNoRunAndNoLogWindow) {
    test::THandHeader kind;
    kind.KindCode = "0 ";
    const std::string path = dir.Write("r.zov", test::HandContainer(kind, {{}}));
    const TWizardStartup startup(messages, embedded, {"P=" + path});
    auto run = Make(startup);
    EXPECT_EQ(run->ExitCode(), 3);
    EXPECT_EQ(run->Assembly(), nullptr);
    EXPECT_TRUE(steps.empty());
    run->Shutdown();  // nothing to stop
}

TEST_F(WizardRunFixture, AnUnreadableImageLeavesTheWindowWithoutARun) {
    // A regular file whose reading fails, even for root: the unmapped page at address 0.
    const TWizardStartup startup(messages, embedded, {"P=/proc/self/mem"});
    auto run = Make(startup);
    EXPECT_EQ(run->ExitCode(), std::nullopt);
    EXPECT_EQ(run->Assembly(), nullptr);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(messages.Shown.size(), 1u);
}

}  // namespace
}  // namespace zov
