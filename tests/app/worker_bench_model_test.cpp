// The benchmark prices a run from the worker's turns (scripts/bench.py); this holds the
// two together: its record phase against the worker's own turns on a fake clock, with a
// device that answers every command at once, as the simulator on a pseudo-terminal does.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/worker.h"
#include "run_fakes.h"
#include "support/direct_ui_thread.h"
#include "support/fake_clock.h"
#include "support/tmux_session.h"

namespace zov {
namespace {

class WorkerAgainstTheBenchmark : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(WorkerAgainstTheBenchmark, TakesTheRecordPhaseTheModelPrices) {
    const std::int32_t records = GetParam();
    test::TDirectUiThread ui;
    test::TFakeClock clock{1'000'000};
    test::TRecordingCommands commands{clock};
    test::TRecordingView view;
    TFlashRun run{ui, "205", records};
    TMyThr worker{run, commands, records, view, ui, clock};
    run.ClosePort = [] {};
    commands.OnSend = [&](const std::string& Command) {
        if (Command.rfind("record", 0) == 0) {
            run.MoveState(ssWriteRecord, ssRecordAcked);
        } else if (Command == "end") {
            run.MoveState(ssWriteEnd, ssFinalize);
        }
    };
    run.SetState(ssEraseDone);
    for (int turn = 0; turn < 10000 && run.State() != ssDone; ++turn) {
        clock.Sleep(worker.NextSleep());
        worker.Turn();
    }
    ASSERT_EQ(run.State(), ssDone);
    std::map<std::string, std::uint32_t> firstAt;
    for (const auto& sent : commands.Sent()) {
        firstAt.emplace(sent.Command, sent.At);
    }
    const std::string model =
        test::ShellOutput("python3 " ZOV_SOURCE_DIR "/scripts/bench.py --record-phase-model " +
                          std::to_string(records));
    ASSERT_FALSE(model.empty()) << "scripts/bench.py printed nothing";
    EXPECT_EQ(firstAt.at("final") - firstAt.at("record0"), std::stoul(model));
    worker.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Records, WorkerAgainstTheBenchmark, ::testing::Values(1, 3, 16));

}  // namespace
}  // namespace zov
