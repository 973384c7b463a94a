// The command after each programmed board: its words split as a shell splits them and no
// further, the record's fields handed in its environment, its exit code on the result.
#include "after_board.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

using TWords = std::vector<std::string>;

TEST(SplitCommand, WordsAsAShellSplitsThemAndNothingMore) {
    const std::pair<const char*, TWords> cases[] = {
        {"print-label", {"print-label"}},
        {"  /usr/bin/test-board  --fast\t-v ", {"/usr/bin/test-board", "--fast", "-v"}},
        {"lp -d 'Zebra GK420' label.zpl", {"lp", "-d", "Zebra GK420", "label.zpl"}},
        {R"(sh -c "echo \"$ZOV_PORT\" \\ ok")", {"sh", "-c", R"(echo "$ZOV_PORT" \ ok)"}},
        {"a'b'\"c\" ''", {"abc", ""}},
        // Nothing a shell would act on is acted on: these are plain words.
        {"echo $HOME *.zov >out; rm", {"echo", "$HOME", "*.zov", ">out;", "rm"}},
    };
    // The command is streamed into the message so that a failing case can be told from the others
    // in the table.
    for (const auto& [command, words] : cases) {
        EXPECT_EQ(SplitCommand(command), words) << command;
    }
    // An empty word is fine as an argument, as in the "abc" case above, but not as the whole
    // command: '' alone is refused like an empty or blank line. A quote of either kind left open
    // throws as well, rather than running to the end of the line.
    for (const char* bad : {"", "   ", "lp 'open", "lp \"open", "''"}) {
        EXPECT_THROW(SplitCommand(bad), std::runtime_error) << bad;
    }
}

class TSeen final : public TRunEvents {
  public:
    // Keeps a copy of the event as it was passed on, so that AfterExit can be checked after Report
    // has returned.
    void Report(const TRunEvent& Event) override { Events.push_back(Event); }
    std::vector<TRunEvent> Events;
};

// The values set here come back as text in the environment expected below: Device 4 as "4",
// RecordSends 12 as "12".
TRunEvent ResultOf(TRunOutcome Outcome, std::string BoardId) {
    TRunEvent event;
    event.Kind = TRunEvent::TKind::Result;
    event.Port = "/dev/ttyUSB0";
    event.Device = 4;
    event.Outcome = Outcome;
    event.DeviceVersion = "2.05";
    event.RecordSends = 12;
    event.BoardId = std::move(BoardId);
    return event;
}

TEST(AfterBoard, OnlyAProgrammedBoardRunsTheCommandWithItsFields) {
    TSeen seen;
    std::vector<std::pair<TWords, std::vector<std::pair<std::string, std::string>>>> runs;
    // The last argument replaces the real start of a program: it notes the words and the
    // environment, and its 3 plays the command's exit code.
    TAfterBoard after({"label", "--copies", "2"}, {std::string(64, 'c'), "2.05 PL"}, seen,
                      [&runs](const TWords& Argv, const auto& Environment) {
                          runs.emplace_back(Argv, Environment);
                          return 3;
                      });
    // The failed board comes first, so the single entry in runs must belong to SN-2. Both results
    // still reach seen, the failed one without an AfterExit.
    after.Report(ResultOf(TRunOutcome::Failed, "SN-1"));
    after.Report(ResultOf(TRunOutcome::Programmed, "SN-2; rm -rf /"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, (TWords{"label", "--copies", "2"}));
    // Vectors of pairs compare in order, so a reordered variable fails as a wrong value does.
    // ZOV_EXIT_CODE is the programmed run's 0, not the command's 3, which is known only once the
    // command has ended.
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"ZOV_PORT", "/dev/ttyUSB0"},
        {"ZOV_DEVICE", "4"},
        {"ZOV_BOARD_ID", "SN-2; rm -rf /"},
        {"ZOV_RESULT", "programmed"},
        {"ZOV_EXIT_CODE", "0"},
        {"ZOV_DEVICE_VERSION", "2.05"},
        {"ZOV_RECORD_SENDS", "12"},
        {"ZOV_IMAGE_SHA256", std::string(64, 'c')},
        {"ZOV_IMAGE_VERSION", "2.05 PL"}};
    EXPECT_EQ(runs[0].second, environment);
    ASSERT_EQ(seen.Events.size(), 2u);
    EXPECT_EQ(seen.Events[0].AfterExit, std::nullopt);
    EXPECT_EQ(seen.Events[1].AfterExit, std::optional<int>(3));
}

// The real start: a field that a shell would run stays a string in the environment.
TEST(RunCommand, FieldsReachTheCommandAsTheyAreAndItsCodeComesBack) {
    test::TTempDir dir;
    const std::string out = dir.Path("seen");
    const std::string marker = dir.Path("pwned");
    // Only the output path is pasted into the script; the board's id comes through the
    // environment. The shell expands "$ZOV_BOARD_ID" once and does not run the $(touch ...) inside
    // its value. printf %s adds no newline, so the file must equal the field exactly.
    const int code =
        RunCommand({"/bin/sh", "-c", "printf %s \"$ZOV_BOARD_ID\" > " + out + "; exit 3"},
                   {{"ZOV_BOARD_ID", "$(touch " + marker + ")"}});
    EXPECT_EQ(code, 3);
    EXPECT_EQ(test::ReadFile(out), "$(touch " + marker + ")");
    EXPECT_FALSE(std::filesystem::exists(marker));
    // A program that cannot be found gives a code, not an exception: 127, as a shell reports it.
    EXPECT_EQ(RunCommand({dir.Path("no-such-program")}, {}), 127);
    // $$ is the shell's own process id, so it ends by SIGTERM, signal 15, and the code is 128 + 15
    // = 143.
    EXPECT_EQ(RunCommand({"/bin/sh", "-c", "kill -TERM $$"}, {}), 128 + 15);
}

}  // namespace
}  // namespace zov
