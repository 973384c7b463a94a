// zovflash programs several zovsim devices at once; each simulator's report and memory
// dump say what that device really received.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "image/intel_hex.h"
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/reporting_sim.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"
#include "support/tmux_session.h"

namespace zov {
namespace {

using namespace std::chrono_literals;
using test::Lines;
using test::LinesNaming;
using test::ReadFile;
using test::TChildProcess;

using TSim = test::TReportingSim;

// Fixture for runs of zovflash against a group of simulators. A test starts the group with
// StartSims, hands it to FlashArgs to build the command line, and calls StopSims before it reads
// any report or dump. The vector of simulators is local to the test, so it goes away before the
// temporary directory that holds their files.
class ZovflashPortGroup : public ::testing::Test {
  protected:
    // One simulator per entry, with that entry's fault options.
    std::vector<TSim> StartSims(const std::vector<std::vector<std::string>>& options) {
        std::vector<TSim> sims;
        for (std::size_t i = 0; i < options.size(); ++i) {
            // The index in the file names keeps the simulators from sharing a report or a dump,
            // and position i in the result matches entry i of the options. The tests rely on that
            // when they pick a device by index.
            sims.push_back(
                test::StartReportingSim(ZOVSIM_PATH, dir / ("report" + std::to_string(i) + ".json"),
                                        dir / ("memory" + std::to_string(i) + ".hex"), options[i]));
        }
        return sims;
    }

    // Signals every simulator before waiting for any, so they shut down side by side rather than
    // one after another. A wait that runs out is recorded with EXPECT, which lets the loop go on
    // to the remaining processes.
    static void StopSims(std::vector<TSim>& sims) {
        for (auto& sim : sims) {
            sim.Process->Signal(SIGTERM);
        }
        for (auto& sim : sims) {
            EXPECT_TRUE(sim.Process->Wait(5s).has_value());
        }
    }

    // Gives each simulator its own --port pair, in the order of sims, with the extra options last.
    // Two simulators on A and B with {"--json"} give: ZOVFLASH_PATH --port A --port B --json.
    static std::vector<std::string> FlashArgs(const std::vector<TSim>& sims,
                                              std::vector<std::string> extra) {
        std::vector<std::string> argv = {ZOVFLASH_PATH};
        for (const auto& sim : sims) {
            argv.push_back("--port");
            argv.push_back(sim.Port);
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }

    test::TTempDir scratch;
    // Initialised from scratch, so it has to stay declared below it: members are built in order of
    // declaration.
    const std::filesystem::path dir = scratch.Root();
};

// Two faulty devices among eight must not disturb the other six. The output is checked for what
// zovflash claims about each port, and the simulator's own files for what reached the device.
TEST_F(ZovflashPortGroup, EightDevicesAtOnceOneSilentOneWithholdingARecordForGood) {
    constexpr std::size_t kSilent = 2;
    constexpr std::size_t kWithholding = 5;
    std::vector<std::vector<std::string>> options(8);
    options[kSilent] = {"--silent"};
    options[kWithholding] = {"--withhold-record", "1:1000"};
    auto sims = StartSims(options);

    const auto started = std::chrono::steady_clock::now();
    TChildProcess flash(FlashArgs(sims, {}));
    const auto code = flash.Wait(120s);
    const auto took = std::chrono::steady_clock::now() - started;
    // Comes after the time is taken, so shutdown is not measured, and before the ASSERT, so a
    // zovflash that never ended does not leave this step out.
    StopSims(sims);
    ASSERT_TRUE(code.has_value()) << "zovflash did not end";
    // One failed device is enough for exit code 1, even though six were programmed.
    EXPECT_EQ(*code, 1) << flash.Stdout() << flash.Stderr();

    const std::string out = flash.Stdout();
    const std::vector<std::string> lines = Lines(out);
    for (std::size_t i = 0; i < sims.size(); ++i) {
        const std::string& port = sims[i].Port;
        std::string expected =
            port + ": result: programmed (exit 0) " + "ZOV 100 zostało prawidłowo zaprogramowane!";
        if (i == kSilent) {
            expected = port + ": result: failed (exit 1) Nie wykryto urządzenia";
        } else if (i == kWithholding) {
            // The simulator was told 1 and the message is expected to say record 2 of 11, so the
            // two numbers differ by one.
            expected = port +
                       ": result: failed (exit 1) Nie udało się zaprogramować "
                       "urządzenia! (rekord 2 z 11)";
        }
        // Compares whole lines, not substrings: text from another run before or after the result
        // on the same line makes this fail.
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n"
                                                                                << out;
        // Lines of the runs do not run into each other: each is whole, with its port.
        const bool programming =
            std::find(lines.begin(), lines.end(), port + ": [5/6] Programowanie") != lines.end();
        // The withholding device must get as far as step 5 too, since it fails while taking
        // records. Only the silent one ends before that step.
        EXPECT_EQ(programming, i != kSilent) << port;

        const auto report = nlohmann::json::parse(ReadFile(sims[i].Report));
        if (i == kSilent) {
            // A device that never answered must not have had anything erased.
            EXPECT_TRUE(report["erase_banks"].empty());
        } else if (i == kWithholding) {
            // The memory of this device is not compared, because the run broke off part way. Its
            // report only has to say that the transfer did not reach its end.
            EXPECT_FALSE(report["final"].get<bool>());
        } else {
            EXPECT_EQ(test::DumpedMemory(sims[i].Dump), test::DemoImageData()) << port;
            EXPECT_TRUE(report["final"].get<bool>()) << port;
        }
    }
    EXPECT_NE(out.find("Summary: 6 of 8 devices programmed; exit code 1\n"), std::string::npos)
        << out;
    // The time is printed for information; no check depends on it.
    std::cout << "8 devices took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

TEST_F(ZovflashPortGroup, InterruptStopsEveryRunAndGivesEveryPortBack) {
    // The delay slows all three devices, so that the first to reach step 5 is still in it when the
    // last one gets there.
    auto sims =
        StartSims({{"--reply-delay", "60"}, {"--reply-delay", "60"}, {"--reply-delay", "60"}});
    TChildProcess flash(FlashArgs(sims, {}));
    for (const auto& sim : sims) {
        // The signal may go out only when every port has been seen in step 5. Sent earlier, it
        // could catch a run that had not begun to program.
        ASSERT_TRUE(flash.WaitForOutput(sim.Port + ": [5/6]", 30s)) << flash.Stdout();
    }
    flash.Signal(SIGINT);
    // 130 is the shell convention of 128 plus the signal number, here SIGINT with 2. Wait gives an
    // optional, so a run that did not end in time compares unequal and fails as well.
    EXPECT_EQ(flash.Wait(10s), 130);
    for (const auto& sim : sims) {
        EXPECT_NE(flash.Stdout().find(sim.Port + ": result: interrupted (exit 130)"),
                  std::string::npos)
            << flash.Stdout();
    }
    // Every port was closed: a second run can take them all and finish the job.
    TChildProcess again(FlashArgs(sims, {}));
    // The same simulators are still running, each with a programming session broken off half way.
    // Exit code 0 needs all three to start over and complete.
    EXPECT_EQ(again.Wait(60s), 0) << again.Stdout() << again.Stderr();
    StopSims(sims);
    for (const auto& sim : sims) {
        EXPECT_EQ(test::DumpedMemory(sim.Dump), test::DemoImageData()) << sim.Port;
    }
}

// The screens below name /dev/pts/1 beside /dev/pts/10 whenever the numbers fall so.
TEST(ScreenLines, APortIsCountedOnlyWhereItsWholeNameStands) {
    const std::string screen =
        "/dev/pts/1   OK      programmed (exit 0)\n"
        "/dev/pts/10  OK      programmed (exit 0)\n"
        "  /dev/pts/1   programmed (exit 0)\n"
        "/dev/pts/1\n"
        "/dev/pts/1: result: interrupted (exit 130)\n";
    EXPECT_EQ(LinesNaming(screen, "/dev/pts/1"), 4u);
    EXPECT_EQ(LinesNaming(screen, "/dev/pts/10"), 1u);
    EXPECT_EQ(LinesNaming(screen, "/dev/pts/9"), 0u);
    // Both paths stand on one line and the count is of lines, so the result is 1.
    EXPECT_EQ(LinesNaming("/tmp/zs-1/a  /tmp/zs-1/a.b", "/tmp/zs-1/a"), 1u);
}

// On a terminal each device keeps one line, redrawn in place, as the bench's operator
// watches it; the summary follows once all have ended.
TEST_F(ZovflashPortGroup, TerminalShowsOneLinePerDeviceRedrawnInPlace) {
    // One device ends normally, one fails early, and the slow one leaves time to read the screen
    // while it is being programmed.
    auto sims = StartSims({{}, {"--silent"}, {"--reply-delay", "60"}});
    std::string command = ZOVFLASH_PATH;
    for (const auto& sim : sims) {
        command += " --port " + sim.Port;
    }
    // The pane stays after zovflash has ended, so that its last screen can be read.
    test::TTmuxSession terminal(dir / "t.sock", 120, 24,
                                command + " --yes; echo exit=$?; sleep 60");
    // The port names form a column as wide as the longest (/dev/pts/9 beside /dev/pts/10).
    std::size_t width = 0;
    for (const auto& sim : sims) {
        width = std::max(width, sim.Port.size());
    }
    // Pads a port to the column width plus a gap of two. With /dev/pts/10 as the longest, width is
    // 11: it gets 2 spaces, and /dev/pts/9 with its 10 characters gets 3.
    const auto column = [width](const std::string& Port) {
        return Port + std::string(width - Port.size() + 2, ' ');
    };

    // While the slow device is writing its records.
    const std::string during = terminal.WaitForScreen(
        [&](const std::string& Screen) {
            // The opening "[#" asks for a bar with at least one mark, so the screen is caught
            // after some progress has been drawn.
            return Screen.find(column(sims[2].Port) + "[5/6] Programowanie  [#") !=
                   std::string::npos;
        },
        30s);
    ASSERT_NE(during.find(column(sims[2].Port) + "[5/6] Programowanie  [#"), std::string::npos)
        << during;
    // If a step were written on a new line instead of over the old one, a port would be named more
    // than once here.
    for (const auto& sim : sims) {
        EXPECT_EQ(LinesNaming(during, sim.Port), 1u) << sim.Port << "\n" << during;
    }

    // The shell echoes "exit=" only after zovflash has ended, so the final table and the summary
    // are already on the screen by then.
    const std::string after = terminal.WaitForScreen(
        [](const std::string& Screen) { return Screen.find("exit=") != std::string::npos; }, 60s);
    EXPECT_NE(after.find(column(sims[0].Port) +
                         "OK      programmed (exit 0)  ZOV 100 zostało prawidłowo zaprogramowane!"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find(column(sims[1].Port) + "FAILED  failed (exit 1)  Nie wykryto urządzenia"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("Summary: 2 of 3 devices programmed; exit code 1"), std::string::npos)
        << after;
    EXPECT_NE(after.find("exit=1"), std::string::npos) << after;
    // Its line in the table and its line in the summary: no step or progress left behind.
    for (const auto& sim : sims) {
        EXPECT_EQ(LinesNaming(after, sim.Port), 2u) << sim.Port << "\n" << after;
    }
    EXPECT_EQ(after.find("[5/6]"), std::string::npos) << after;
    terminal.Kill();
    StopSims(sims);
    // The silent device is left out, as it was never programmed.
    EXPECT_EQ(test::DumpedMemory(sims[0].Dump), test::DemoImageData());
    EXPECT_EQ(test::DumpedMemory(sims[2].Dump), test::DemoImageData());
}

TEST_F(ZovflashPortGroup, PortsFromAFileSkipCommentsAndRefuseARepeatedPort) {
    auto sims = StartSims({{}, {}});
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before zovflash is started on it.
    std::ofstream(dir / "ports.txt") << "# the bench\n"
                                     << sims[0].Port << "\n\n"
                                     << sims[1].Port << "\n";
    TChildProcess flash({ZOVFLASH_PATH, "--ports-from", (dir / "ports.txt").string()});
    EXPECT_EQ(flash.Wait(60s), 0) << flash.Stdout() << flash.Stderr();
    EXPECT_NE(flash.Stdout().find("Summary: 2 of 2 devices programmed; exit code 0"),
              std::string::npos);

    std::ofstream(dir / "twice.txt") << sims[0].Port << "\n";
    // The same port arrives once from the file and once from the command line, so the check for
    // repeats has to cover both sources together.
    TChildProcess twice(
        {ZOVFLASH_PATH, "--ports-from", (dir / "twice.txt").string(), "--port", sims[0].Port});
    // Exit code 2 marks a refused command line or ports file, apart from the 1 of a device that
    // failed.
    EXPECT_EQ(twice.Wait(10s), 2);
    EXPECT_NE(twice.Stderr().find("is named twice"), std::string::npos) << twice.Stderr();

    TChildProcess missing({ZOVFLASH_PATH, "--ports-from", (dir / "none.txt").string()});
    EXPECT_EQ(missing.Wait(10s), 2);
    StopSims(sims);
}

// The --json stream as a program reads it: one object per line, every event in order.
class ZovflashJson : public ZovflashPortGroup {
  protected:
    // Runs zovflash on one fresh simulator and returns its events in order of output. It sets exit
    // to -1 if the run did not end in time, and sets port, so a test may use port only after this
    // call. The simulator is stopped before parsing, which may throw.
    std::vector<nlohmann::json> RunJson(std::vector<std::string> simOptions,
                                        std::vector<std::string> flashOptions, int& exit) {
        auto sims = StartSims({std::move(simOptions)});
        flashOptions.push_back("--json");
        TChildProcess flash(FlashArgs(sims, flashOptions));
        exit = flash.Wait(60s).value_or(-1);
        StopSims(sims);
        port = sims[0].Port;
        std::vector<nlohmann::json> events;
        for (const auto& line : Lines(flash.Stdout())) {
            events.push_back(nlohmann::json::parse(line));  // throws on a line that is not JSON
        }
        return events;
    }
    // Folds neighbouring events of one kind into a single entry. Steps 1 to 5, twelve progress
    // events and step 6 become step, progress, step, which shows the order without the counts.
    static std::vector<std::string> Kinds(const std::vector<nlohmann::json>& events) {
        std::vector<std::string> kinds;
        for (const auto& e : events) {
            if (kinds.empty() || kinds.back() != e["event"]) {
                kinds.push_back(e["event"]);
            }
        }
        return kinds;
    }
    // Port of the latest RunJson; another call replaces it.
    std::string port;
};

TEST_F(ZovflashJson, CleanRunGivesEveryStepEveryRecordAndTheResult) {
    int exit = -1;
    const auto events = RunJson({}, {}, exit);
    EXPECT_EQ(exit, 0);
    // Guards front() and the index size() - 2 used below.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "image");
    EXPECT_EQ(events.front()["records"], 11);
    EXPECT_EQ(events.front()["version"], "2.05 PL");
    EXPECT_EQ(Kinds(events),
              (std::vector<std::string>{"image", "step", "progress", "step", "result", "summary"}));
    std::vector<int> steps;
    std::vector<int> done;
    for (const auto& e : events) {
        if (e["event"] == "step") {
            EXPECT_EQ(e["port"], port);
            steps.push_back(e["step"]);
        } else if (e["event"] == "progress") {
            EXPECT_EQ(e["total"], 11);
            done.push_back(e["done"]);
        }
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Twelve events for eleven records: one with 0 before the first, then one after each record.
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(events[events.size() - 2],
              (nlohmann::json{{"event", "result"},
                              {"port", port},
                              {"result", "programmed"},
                              {"exit_code", 0},
                              {"message", "ZOV 100 zostało prawidłowo zaprogramowane!"}}));
    // The extra braces around the port entry make "ports" an array with one object in it; without
    // them it would be a plain object.
    EXPECT_EQ(events.back(),
              (nlohmann::json{
                  {"event", "summary"},
                  {"exit_code", 0},
                  {"ports", {{{"port", port}, {"result", "programmed"}, {"exit_code", 0}}}}}));
}

TEST_F(ZovflashJson, FailedRunGivesTheMessageAndTheExitCode) {
    int exit = -1;
    const auto events = RunJson({"--silent"}, {}, exit);
    EXPECT_EQ(exit, 1);
    EXPECT_EQ(Kinds(events),
              (std::vector<std::string>{"image", "step", "message", "result", "summary"}));
    // Guards the index size() - 3. The last three events are the message, the result and the
    // summary.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(
        events[events.size() - 3],
        (nlohmann::json{{"event", "message"}, {"port", port}, {"text", "Nie wykryto urządzenia"}}));
    EXPECT_EQ(events[events.size() - 2]["result"], "failed");
    EXPECT_EQ(events[events.size() - 2]["exit_code"], 1);
    EXPECT_EQ(events.back()["exit_code"], 1);
}

// The README's --json examples, each block's objects with their port set to Port; lines
// that are no object (the elided progress) are left out.
std::vector<std::vector<nlohmann::json>> ReadmeJsonExamples(const std::string& Port) {
    std::vector<std::vector<nlohmann::json>> blocks;
    bool inside = false;
    for (const std::string& line : Lines(ReadFile(README_PATH))) {
        if (line == "```json") {
            inside = true;
            blocks.emplace_back();
        } else if (line == "```") {
            // A bare fence also closes blocks of other kinds. That does no harm, since inside is
            // already false there.
            inside = false;
        } else if (inside && !line.empty() && line[0] == '{') {
            nlohmann::json object = nlohmann::json::parse(line);
            if (object.contains("port")) {
                object["port"] = Port;
            }
            // The summary keeps its ports one level down, in an array, so each entry has to be
            // replaced separately.
            if (object.contains("ports")) {
                for (auto& entry : object["ports"]) {
                    entry["port"] = Port;
                }
            }
            blocks.back().push_back(std::move(object));
        }
    }
    return blocks;
}

TEST_F(ZovflashJson, TheReadmeExamplesAreWhatARunWrites) {
    int exit = -1;
    const auto clean = RunJson({}, {}, exit);
    EXPECT_EQ(exit, 0);
    const auto examples = ReadmeJsonExamples(port);
    // Stops the test before the blocks are indexed: block 0 is the clean run, block 1 the failed
    // one.
    ASSERT_EQ(examples.size(), 2u);
    // The clean run's example leaves progress lines out: its lines come in the stream, in
    // order, from the first line to the last.
    auto at = clean.begin();
    for (const auto& expected : examples[0]) {
        // Each search starts from the previous match, which is what checks the order. After a
        // miss, at stays at the end, so the example lines that follow are reported too.
        at = std::find(at, clean.end(), expected);
        EXPECT_NE(at, clean.end()) << "not in the stream, or out of order: " << expected.dump();
    }
    EXPECT_EQ(examples[0].front(), clean.front());
    EXPECT_EQ(examples[0].back(), clean.back());

    // This call changes port, so the README is read again below instead of reusing the examples
    // from above. The failed run has no lines left out and is compared as a whole.
    const auto failed = RunJson({"--silent"}, {}, exit);
    EXPECT_EQ(exit, 1);
    // The second simulator may get another terminal than the first.
    EXPECT_EQ(ReadmeJsonExamples(port)[1], failed);
}

TEST_F(ZovflashJson, QuestionAndAnswerAreEvents) {
    int exit = -1;
    // The simulated device reports 2.10 while the image is 2.05 PL, so zovflash asks before going
    // on, and --yes answers for the operator.
    const auto events = RunJson({"--version", "2.10"}, {"--yes"}, exit);
    EXPECT_EQ(exit, 0);
    const auto question = std::find_if(events.begin(), events.end(),
                                       [](const auto& e) { return e["event"] == "question"; });
    ASSERT_NE(question, events.end());
    EXPECT_EQ((*question)["text"],
              "Ładowana wersja programu (2.05 PL) nie jest nowszą wersją programu dla tego "
              "urządzenia (2.10)!\nCzy przeprowadzić programowanie ?");
    // The answer must be the very next event after the question; this guards the dereference
    // below.
    ASSERT_NE(question + 1, events.end());
    EXPECT_EQ(
        *(question + 1),
        (nlohmann::json{{"event", "answer"}, {"port", port}, {"yes", true}, {"how", "--yes"}}));
}

}  // namespace
}  // namespace zov
