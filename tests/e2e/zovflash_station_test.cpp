// zovflash as a production station: devices come and go on one link path (each a zovsim
// of its own, with no device between them), and the record file says what each got.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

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
using TJson = nlohmann::json;

// Every line of a record file, parsed; a line that is cut short or not JSON fails.
std::vector<TJson> AllLogLines(const std::filesystem::path& Path) {
    const std::string text = ReadFile(Path);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not whole";
    std::vector<TJson> lines;
    for (const std::string& line : Lines(text)) {
        lines.push_back(TJson::parse(line));
    }
    return lines;
}

// The runs' lines: a station's session line at its end left out.
std::vector<TJson> LogLines(const std::filesystem::path& Path) {
    std::vector<TJson> lines;
    for (TJson& line : AllLogLines(Path)) {
        if (!line.contains("session")) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// One board on the bench: a simulator behind the link path until it ends.
struct TBoard {
    // Owned through a unique_ptr, so a TBoard can be moved but not copied; tests that need several
    // boards in one array keep pointers to them.
    std::unique_ptr<TChildProcess> Process;
    std::filesystem::path Report;
    std::filesystem::path Dump;

    TJson ReportJson() const { return test::SimReport(Report); }
    int RecordReceptions() const {
        int sum = 0;
        const TJson report = ReportJson();
        for (const auto& record : report["records"]) {
            sum += record["times_sent"].get<int>();
        }
        return sum;
    }
};

class ZovflashStation : public ::testing::Test {
  protected:
    // Chooses the name and creates nothing, so the file that a test reads was made by zovflash
    // itself.
    void SetUp() override { log = dir / "bench.jsonl"; }

    // A board plugged in at Link; it leaves by itself after the final command.
    TBoard Plug(const std::filesystem::path& Link, const std::string& Name,
                std::vector<std::string> Options = {"--exit-after-final"}) {
        Options.insert(Options.begin(), {"--link", Link.string()});
        test::TReportingSim sim = test::StartReportingSim(ZOVSIM_PATH, dir / (Name + ".json"),
                                                          dir / (Name + ".hex"), Options);
        TBoard board;
        board.Process = std::move(sim.Process);
        board.Report = sim.Report;
        board.Dump = sim.Dump;
        return board;
    }

    std::unique_ptr<TChildProcess> Station(const std::vector<std::filesystem::path>& Links,
                                           std::vector<std::string> Extra) {
        // --json makes the output match what Waiting and ResultOf build. The log path is the
        // fixture's, so two stations started in one test append to the same file. --yes is not
        // included: a test that wants questions accepted passes it in Extra.
        std::vector<std::string> argv = {ZOVFLASH_PATH,      "--station", "--json",    "--image",
                                         DEFAULT_IMAGE_PATH, "--log",     log.string()};
        for (const auto& link : Links) {
            argv.push_back("--port");
            argv.push_back(link.string());
        }
        argv.insert(argv.end(), Extra.begin(), Extra.end());
        return std::make_unique<TChildProcess>(argv);
    }

    // The JSON line a station writes when it waits for device Device on Port.
    static std::string Waiting(const std::filesystem::path& Port, int Device,
                               const std::string& Text) {
        // In the order the station writes the keys.
        return nlohmann::ordered_json{
            {"event", "waiting"}, {"port", Port.string()}, {"device", Device}, {"text", Text}}
            .dump();
    }
    // Builds just the start of a result line, up to the comma after the device number, so it
    // matches whatever the outcome is. The comma also keeps device 1 from matching device 10. The
    // path goes in unescaped, which suits paths without quotes or backslashes.
    static std::string ResultOf(const std::filesystem::path& Port, int Device) {
        return "{\"event\":\"result\",\"port\":\"" + Port.string() +
               "\",\"device\":" + std::to_string(Device) + ",";
    }

    static std::string ImageSha256() {
        return test::ShellOutput(std::string("sha256sum ") + DEFAULT_IMAGE_PATH).substr(0, 64);
    }

    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its value from scratch.
    test::TTempDir scratch;
    const std::filesystem::path dir = scratch.Root();
    std::filesystem::path log;
};

TEST_F(ZovflashStation, ThreeDevicesInTurnTheSecondRefusingARecord) {
    const auto port = dir / "port";
    auto station = Station({port}, {"--yes"});
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 1, "waiting for the port"), 10s))
        << station->Stdout() << station->Stderr();

    TBoard first = Plug(port, "first");
    EXPECT_EQ(first.Process->Wait(60s), 0) << "the first board was not finished";
    // Taken away: the station sees the silence before the next board comes.
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 2, "waiting for the port"), 20s))
        << station->Stdout();

    TBoard second = Plug(port, "second", {"--withhold-record", "1:1000"});
    ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 2), 60s)) << station->Stdout();
    second.Process->Signal(SIGTERM);
    EXPECT_EQ(second.Process->Wait(10s), 0);
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 3, "waiting for the port"), 20s))
        << station->Stdout();

    TBoard third = Plug(port, "third");
    EXPECT_EQ(third.Process->Wait(60s), 0) << "the third board was not finished";
    ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 3), 20s)) << station->Stdout();
    station->Signal(SIGINT);
    EXPECT_EQ(station->Wait(20s), 1) << station->Stdout() << station->Stderr();

    // The events: every one of a run carries its device's number.
    std::vector<TJson> results;
    std::vector<TJson> events;
    for (const std::string& line : Lines(station->Stdout())) {
        events.push_back(TJson::parse(line));
        const TJson& event = events.back();
        if (event["event"] == "step" || event["event"] == "progress") {
            EXPECT_TRUE(event["device"].is_number()) << line;
        }
        if (event["event"] == "result") {
            results.push_back(event);
        }
    }
    ASSERT_EQ(results.size(), 3u) << station->Stdout();
    EXPECT_EQ(results[0]["result"], "programmed");
    EXPECT_EQ(results[1]["result"], "failed");
    EXPECT_EQ(results[1]["message"], "Nie udało się zaprogramować urządzenia! (rekord 2 z 11)");
    EXPECT_EQ(results[2]["result"], "programmed");
    EXPECT_EQ(events.back(), TJson::parse(R"({"event": "summary", "exit_code": 1,
        "ports": [{"port": ")" + port.string() +
                                          R"(", "programmed": 2, "failed": 1}]})"));

    // The session's line comes last: its totals per port and in all.
    const auto all = AllLogLines(log);
    ASSERT_EQ(all.size(), 4u) << ReadFile(log);
    EXPECT_EQ(all[3]["session"], true);
    EXPECT_EQ(all[3]["ports"], TJson::parse(R"([{"port": ")" + port.string() +
                                            R"(", "programmed": 2, "failed": 1}])"));
    EXPECT_EQ(all[3]["programmed"], 2);
    EXPECT_EQ(all[3]["failed"], 1);
    EXPECT_EQ(all[3]["yield_percent"], 66);
    EXPECT_EQ(all[3]["exit_code"], 1);
    EXPECT_EQ(all[3]["image_sha256"], ImageSha256());
    EXPECT_LE(all[3]["start"].get<std::string>(), all[0]["start"].get<std::string>());
    EXPECT_GE(all[3]["end"].get<std::string>(), all[2]["end"].get<std::string>());

    // The record agrees with what each device holds.
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 3u) << ReadFile(log);
    const TBoard* boards[] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
        const TJson& line = lines[i];
        SCOPED_TRACE("device " + std::to_string(i + 1));
        EXPECT_EQ(line["device"], i + 1);
        EXPECT_EQ(line["port"], port.string());
        EXPECT_EQ(line["image"], std::filesystem::absolute(DEFAULT_IMAGE_PATH).string());
        EXPECT_EQ(line["image_sha256"], ImageSha256());
        EXPECT_EQ(line["image_version"], "2.05 PL");
        EXPECT_EQ(line["image_records"], 11);
        EXPECT_EQ(line["device_version"], "2.05");
        EXPECT_EQ(line["questions"], TJson::array());
        EXPECT_EQ(line["record_sends"], boards[i]->RecordReceptions());
        EXPECT_LE(line["start"].get<std::string>(), line["end"].get<std::string>());
        if (i == 1) {
            EXPECT_EQ(line["result"], "failed");
            EXPECT_EQ(line["exit_code"], 1);
            EXPECT_FALSE(boards[i]->ReportJson()["final"].get<bool>());
            // Record 2 went out twelve times before the run gave up.
            EXPECT_EQ(boards[i]->ReportJson()["records"][1]["times_sent"], 12);
        } else {
            EXPECT_EQ(line["result"], "programmed");
            EXPECT_EQ(line["exit_code"], 0);
            EXPECT_EQ(line["message"], "ZOV 100 zostało prawidłowo zaprogramowane!");
            EXPECT_EQ(test::DumpedMemory(boards[i]->Dump), test::DemoImageData());
        }
        if (i > 0) {
            EXPECT_LE(lines[i - 1]["end"].get<std::string>(), line["start"].get<std::string>());
        }
    }
}

// Two stations, one port each, appending to one record file while both program.
TEST_F(ZovflashStation, TwoStationsShareOneRecordFileWithWholeLines) {
    const std::filesystem::path ports[] = {dir / "a", dir / "b"};
    const std::unique_ptr<TChildProcess> stations[] = {Station({ports[0]}, {}),
                                                       Station({ports[1]}, {})};
    // Both stations must be waiting before either board is plugged in, so that the two runs go on
    // side by side and their lines reach the file at about the same time.
    for (int device = 1; device <= 3; ++device) {
        for (int i = 0; i < 2; ++i) {
            TChildProcess* station = stations[i].get();
            const auto& port = ports[i];
            ASSERT_TRUE(station->WaitForOutput(Waiting(port, device, "waiting for the port"), 20s))
                << station->Stdout();
        }
        // The round number goes into the name (a1, b1, a2 and so on), so that no board writes over
        // the report of an earlier one.
        TBoard a = Plug(ports[0], "a" + std::to_string(device));
        TBoard b = Plug(ports[1], "b" + std::to_string(device));
        EXPECT_EQ(a.Process->Wait(60s), 0);
        EXPECT_EQ(b.Process->Wait(60s), 0);
    }
    for (int i = 0; i < 2; ++i) {
        TChildProcess* station = stations[i].get();
        const auto& port = ports[i];
        ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 3), 20s)) << station->Stdout();
        station->Signal(SIGTERM);
        // With no failed run the station exits with 0 on SIGTERM.
        EXPECT_EQ(station->Wait(20s), 0) << station->Stdout() << station->Stderr();
    }
    const auto lines = LogLines(log);
    // Two stations with three devices each: 2 x 3 = 6 lines.
    ASSERT_EQ(lines.size(), 6u) << ReadFile(log);
    // How the two ports' lines interleave is left open, so they are grouped by port; within a port
    // the devices must appear as 1, 2, 3.
    std::map<std::string, std::vector<int>> devices;
    for (const TJson& line : lines) {
        EXPECT_EQ(line["result"], "programmed");
        devices[line["port"]].push_back(line["device"]);
    }
    EXPECT_EQ(devices[ports[0].string()], (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(devices[ports[1].string()], (std::vector<int>{1, 2, 3}));

    // The README's query over this file, on the day its lines were written.
    ASSERT_FALSE(test::ShellOutput("command -v jq").empty())
        << "scripts/install-deps.sh installs jq";
    std::string query;
    for (const std::string& line : Lines(ReadFile(README_PATH))) {
        // rfind with position 0 tests for a prefix. If several lines begin with "jq ", the last
        // one is used.
        if (line.rfind("jq ", 0) == 0) {
            query = line;
        }
    }
    ASSERT_FALSE(query.empty()) << "no jq line in the README";
    // Swaps the first occurrence of From for To, and fails by name if the README's query no longer
    // contains the text to be replaced.
    const auto replace = [&query](const std::string& From, const std::string& To) {
        const auto at = query.find(From);
        ASSERT_NE(at, std::string::npos) << From << " not in " << query;
        query.replace(at, From.size(), To);
    };
    // The date comes from the record, not from the clock, so a test that runs past midnight UTC
    // still asks for the day of the first line. The first ten characters are the YYYY-MM-DD that
    // date +%F prints.
    replace("$(date -u +%F)", lines[0]["end"].get<std::string>().substr(0, 10));
    replace("bench.jsonl", log.string());
    EXPECT_EQ(test::ShellOutput(query), ports[0].string() + "  3\n" + ports[1].string() + "  3\n");
}

// Killed in the middle of a run: the runs before it are on record, whole; the one cut
// short is not there at all.
TEST_F(ZovflashStation, KilledDuringARunLeavesWholeLinesOnly) {
    const auto port = dir / "port";
    auto station = Station({port}, {});
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 1, "waiting for the port"), 10s));
    TBoard first = Plug(port, "first");
    EXPECT_EQ(first.Process->Wait(60s), 0);
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 2, "waiting for the port"), 20s));
    // The delay stretches the run, so that the kill lands in the middle of it.
    TBoard slow = Plug(port, "slow", {"--reply-delay", "60"});
    // Matches the start of a progress line. By then the second run is under way, and the comma
    // after 3 keeps 30 from matching.
    ASSERT_TRUE(station->WaitForOutput(
        R"({"event":"progress","port":")" + port.string() + R"(","device":2,"done":3,)", 60s))
        << station->Stdout();
    // SIGKILL cannot be caught, so the station gets no chance to finish or tidy its file: what is
    // there had been written before.
    station->Signal(SIGKILL);
    // Wait reports a death by signal the way a shell does: 128 + 9 = 137.
    EXPECT_EQ(station->Wait(10s), 128 + SIGKILL);
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1u) << ReadFile(log);
    EXPECT_EQ(lines[0]["device"], 1);
    EXPECT_EQ(lines[0]["result"], "programmed");
    slow.Process->Signal(SIGTERM);
}

// Without --station the record works the same: one line for the one run.
TEST_F(ZovflashStation, ASingleRunIsRecordedToo) {
    const auto port = dir / "port";
    // Version 2.10 is newer than the image's 2.05, which raises the question that --yes then
    // answers.
    TBoard board = Plug(port, "board", {"--version", "2.10"});
    TChildProcess flash({ZOVFLASH_PATH, "--port", port.string(), "--log", log.string(), "--yes"});
    EXPECT_EQ(flash.Wait(60s), 0) << flash.Stdout() << flash.Stderr();
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // Comparing with nullptr asks for a JSON null: outside station mode the run has no device
    // number.
    EXPECT_EQ(lines[0]["device"], nullptr);
    EXPECT_EQ(lines[0]["image"], nullptr);  // the embedded image
    EXPECT_EQ(lines[0]["device_version"], "2.10");
    EXPECT_EQ(
        lines[0]["questions"],
        TJson::parse(
            R"([{"text": "Ładowana wersja programu (2.05 PL) nie jest nowszą wersją programu dla tego urządzenia (2.10)!\nCzy przeprowadzić programowanie ?",
                               "answer": true, "how": "--yes"}])"));
    // The board was waited for above, so its report can be read here.
    EXPECT_EQ(lines[0]["record_sends"], board.RecordReceptions());
}

// A station declines what nobody answered, and never waits on its terminal.
TEST_F(ZovflashStation, QuestionsAreDeclinedWithoutYesOrNo) {
    const auto port = dir / "port";
    TBoard board = Plug(port, "board", {"--version", "2.10"});
    auto station = Station({port}, {});
    ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 1), 30s)) << station->Stdout();
    station->Signal(SIGINT);
    // A declined run counts against the exit code just as a failed one does.
    EXPECT_EQ(station->Wait(20s), 1);
    board.Process->Signal(SIGTERM);
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"], "declined");
    EXPECT_EQ(lines[0]["questions"][0]["answer"], false);
    EXPECT_EQ(lines[0]["questions"][0]["how"], "station default");
    // The question comes before the first record, so declining leaves the board's program as it
    // was.
    EXPECT_EQ(lines[0]["record_sends"], 0);
}

// A record target that is no regular file stops zovflash before any port opens.
TEST_F(ZovflashStation, ARecordTargetThatIsNoFileIsRefusedBeforeAnyPortOpens) {
    const auto port = dir / "port";
    // The empty list drops --exit-after-final, so one board stands by through both attempts.
    TBoard board = Plug(port, "board", {});
    std::filesystem::create_directory(dir / "folder");
    for (const std::string& target : {(dir / "folder").string(), std::string("/dev/null")}) {
        TChildProcess flash({ZOVFLASH_PATH, "--station", "--port", port.string(), "--log", target});
        // Exit code 2 sets a refused start apart from the 1 of a run that failed.
        EXPECT_EQ(flash.Wait(10s), 2) << target;
        EXPECT_NE(flash.Stderr().find("cannot write " + target), std::string::npos)
            << flash.Stderr();
    }
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
    // The board's own report is the proof that nothing was sent: no version request and no frame
    // from either attempt.
    EXPECT_EQ(board.ReportJson()["version_requests"], 0);
    EXPECT_TRUE(board.ReportJson()["frames"].empty());
}

// The operator's terminal: one line per port with its counts and its current device,
// redrawn in place, and the summary after Ctrl+C.
TEST_F(ZovflashStation, TerminalShowsOneLinePerPortWithItsCounts) {
    // Short names, so that a whole line fits the pane.
    const std::filesystem::path bench = "/tmp/zs-" + std::to_string(::getpid());
    std::filesystem::create_directories(bench);
    const std::filesystem::path a = bench / "a";
    const std::filesystem::path b = bench / "b";
    test::TTmuxSession terminal(dir / "t.sock", 120, 24,
                                std::string(ZOVFLASH_PATH) + " --station --yes --port " +
                                    a.string() + " --port " + b.string() +
                                    "; echo exit=$?; sleep 60");
    const auto shows = [&terminal](const std::vector<std::string>& Texts) {
        return terminal.WaitForScreen(
            [&Texts](const std::string& Screen) {
                for (const std::string& text : Texts) {
                    if (Screen.find(text) == std::string::npos) {
                        return false;
                    }
                }
                return true;
            },
            60s);
    };
    // The state in a column of its own at the line's start, then the port, its counts,
    // its device, and the reason first.
    const std::string idle =
        shows({" WAIT    " + a.string() + "  0 ok 0 fail  #1  waiting for the port",
               " WAIT    " + b.string() + "  0 ok 0 fail  #1  waiting for the port",
               "total: programmed 0, failed 0, yield -"});
    EXPECT_NE(idle.find("11 records, 2 ports"), std::string::npos) << idle;

    TBoard good = Plug(a, "good");
    TBoard bad = Plug(b, "bad", {"--withhold-record", "1:1000"});
    EXPECT_EQ(good.Process->Wait(60s), 0);
    const std::string a2 = " WAIT    " + a.string() + "  1 ok 0 fail  #2  waiting for the port";
    const std::string b1 = " FAILED  " + b.string() +
                           "  0 ok 1 fail  #1  Nie udało się zaprogramować urządzenia! (rekord 2 z "
                           "11)  waiting for the dev";  // cut at 120 columns
    const std::string later = shows({a2, b1, "total: programmed 1, failed 1, yield 50%"});
    EXPECT_NE(later.find(a2), std::string::npos) << later;
    EXPECT_NE(later.find(b1), std::string::npos) << later;
    EXPECT_EQ(LinesNaming(later, a.string()), 1u) << later;
    EXPECT_EQ(LinesNaming(later, b.string()), 1u) << later;

    terminal.SendKeys("C-c");
    const std::string after = shows({"exit="});
    EXPECT_NE(after.find("Summary: programmed 1, failed 1; exit code 1\n  " + a.string() +
                         "  programmed 1, failed 0\n  " + b.string() + "  programmed 0, failed 1"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("exit=1"), std::string::npos) << after;
    terminal.Kill();
    bad.Process->Signal(SIGTERM);
    EXPECT_EQ(bad.Process->Wait(10s), 0);
    std::filesystem::remove_all(bench);
}

// A record file on a full file system (a tmpfs of a few KiB, mounted in a namespace of the
// station's own): the first board is programmed but its line cannot be written; the
// station says so on its JSON view, takes no more boards and ends by itself with 7.
TEST_F(ZovflashStation, AFullDiskStopsTheStationWithItsOwnExitCode) {
    if (test::ShellOutput("unshare -rm true 2>&1 && echo ok") != "ok\n") {
        GTEST_SKIP() << "no mount namespace here for a tiny file system";
    }
    const auto port = dir / "port";
    const auto full = dir / "full";
    std::filesystem::create_directory(full);
    const std::string logPath = (full / "bench.jsonl").string();
    const std::string script = "mount -t tmpfs -o size=4k tmpfs " + full.string() + " && touch " +
                               logPath + " && dd if=/dev/zero of=" + full.string() +
                               "/fill bs=1k 2>/dev/null; exec " + ZOVFLASH_PATH +
                               " --station --json --image " + DEFAULT_IMAGE_PATH + " --log " +
                               logPath + " --port " + port.string() + " --yes";
    TChildProcess station({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script});
    TBoard first = Plug(port, "first");
    EXPECT_EQ(first.Process->Wait(60s), 0);
    // No stop is sent: the station ends on its own.
    EXPECT_EQ(station.Wait(60s), 7) << station.Stdout() << station.Stderr();
    bool told = false;
    bool resultSeen = false;
    for (const std::string& line : Lines(station.Stdout())) {
        const TJson event = TJson::parse(line);
        if (event["event"] == "record_failed") {
            told = true;
            EXPECT_NE(event["text"].get<std::string>().find("No space left on device"),
                      std::string::npos)
                << line;
        }
        if (event["event"] == "result") {
            resultSeen = true;
            EXPECT_TRUE(told) << "the failure is told before the result";
            EXPECT_EQ(event["result"], "programmed");
            EXPECT_EQ(event["recorded"], false);
        }
        if (event["event"] == "summary") {
            EXPECT_EQ(event["exit_code"], 7);
        }
    }
    EXPECT_TRUE(told && resultSeen) << station.Stdout();
    EXPECT_EQ(test::DumpedMemory(first.Dump), test::DemoImageData());
}

// An image locked by its hash and version: another is refused before any port opens; the
// approved one runs. A container over the input limit is refused as zovimg check does.
TEST_F(ZovflashStation, TheExpectedImageOnlyIsProgrammed) {
    const auto port = dir / "port";
    TBoard board = Plug(port, "board", {});
    const std::string sha = ImageSha256();
    const std::string other(64, '0');
    const auto big = dir / "big.zov";
    {
        std::ofstream out(big, std::ios::binary);
        out << ReadFile(DEFAULT_IMAGE_PATH) << std::string(4 * 1024 * 1024, '\0');
    }
    const std::vector<std::vector<std::string>> refused = {
        {"--image", DEFAULT_IMAGE_PATH, "--expect-sha256", other},
        {"--image", DEFAULT_IMAGE_PATH, "--expect-sha256", sha, "--expect-version", "2.06"},
        {"--image", big.string()},
    };
    for (const auto& options : refused) {
        std::vector<std::string> argv = {ZOVFLASH_PATH, "--port", port.string(), "--yes"};
        argv.insert(argv.end(), options.begin(), options.end());
        TChildProcess flash(argv);
        EXPECT_EQ(flash.Wait(20s), 3) << options.back() << flash.Stderr();
        EXPECT_NE(flash.Stderr().find("image refused"), std::string::npos) << flash.Stderr();
    }
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
    EXPECT_EQ(board.ReportJson()["version_requests"], 0);
    EXPECT_TRUE(board.ReportJson()["frames"].empty());
    EXPECT_EQ(test::ShellOutput(std::string(ZOVIMG_PATH) + " check " + big.string() +
                                " >/dev/null 2>&1; echo $?"),
              "1\n");
    std::string upper = sha;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const auto approvedPort = dir / "approved-port";
    TBoard approved = Plug(approvedPort, "approved", {});
    TChildProcess flash({ZOVFLASH_PATH, "--port", approvedPort.string(), "--yes", "--image",
                         DEFAULT_IMAGE_PATH, "--expect-sha256", upper, "--expect-version", "2.05"});
    EXPECT_EQ(flash.Wait(60s), 0) << flash.Stdout() << flash.Stderr();
    approved.Process->Signal(SIGTERM);
    EXPECT_EQ(approved.Process->Wait(10s), 0);
    EXPECT_EQ(test::DumpedMemory(approved.Dump), test::DemoImageData());
}

// A record file that hangs (its fsync never returns): the port shows that its record is
// being written, and a stop ends the station within its bound, naming the board that is
// not on record.
TEST_F(ZovflashStation, AHungRecordFileCannotHoldUpTheStop) {
    const auto port = dir / "port";
    TChildProcess station({"/usr/bin/env", std::string("LD_PRELOAD=") + HUNG_FSYNC_SHIM,
                           "ASAN_OPTIONS=verify_asan_link_order=0", ZOVFLASH_PATH, "--station",
                           "--json", "--image", DEFAULT_IMAGE_PATH, "--log", log.string(), "--port",
                           port.string(), "--yes"});
    TBoard first = Plug(port, "first");
    EXPECT_EQ(first.Process->Wait(60s), 0);
    ASSERT_TRUE(station.WaitForOutput(Waiting(port, 1, "writing the record\u2026"), 30s))
        << station.Stdout();
    station.Signal(SIGINT);
    EXPECT_EQ(station.Wait(30s), 7) << station.Stdout() << station.Stderr();
    EXPECT_NE(station.Stderr().find("Not on record: " + port.string() + " #1 programmed"),
              std::string::npos)
        << station.Stderr();
    // The result was never shown as done: its line is not on the disk.
    EXPECT_EQ(station.Stdout().find(R"("event":"result")"), std::string::npos) << station.Stdout();
}

// A fixture that starts each board on a line (a barcode scanner types one, here tmux on
// the station's terminal): the board is programmed only then, its line is its id in the
// record, and the command after it gets that id as a plain string in its environment.
TEST_F(ZovflashStation, ALineFromTheScannerStartsTheBoardAndNamesIt) {
    const std::filesystem::path bench = "/tmp/zt-" + std::to_string(::getpid());
    std::filesystem::create_directories(bench);
    const std::filesystem::path port = bench / "p";
    const std::filesystem::path seen = bench / "seen";
    const std::filesystem::path marker = bench / "pwned";
    TBoard board = Plug(port, "board", {});
    const std::filesystem::path script = bench / "label.sh";
    std::ofstream(script) << "printf %s \"$ZOV_BOARD_ID\" > " << seen.string() << "; exit 3\n";
    test::TTmuxSession terminal(dir / "t.sock", 120, 24,
                                std::string(ZOVFLASH_PATH) +
                                    " --station --wait-start --yes --port " + port.string() +
                                    " --log " + log.string() + " --after \"/bin/sh " +
                                    script.string() + "\"; echo exit=$?; sleep 60");
    const auto shows = [&terminal](const std::string& Text) {
        return terminal.WaitForScreen(
            [&Text](const std::string& Screen) { return Screen.find(Text) != std::string::npos; },
            60s);
    };
    const std::string waiting = shows("waiting for the start (Enter or a scan)");
    EXPECT_NE(waiting.find(" WAIT "), std::string::npos) << waiting;
    // Nothing is programmed before the line, though the board answers.
    EXPECT_EQ(ReadFile(log), "");
    const std::string id = "SN-7 $(touch " + marker.string() + ")";
    terminal.SendKeys("-l '" + id + "'");
    terminal.SendKeys("Enter");
    const std::string done = shows("#2  waiting for the start");
    EXPECT_NE(done.find("1 ok 0 fail"), std::string::npos) << done;
    terminal.SendKeys("C-c");
    shows("exit=");
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1u) << ReadFile(log);
    EXPECT_EQ(lines[0]["board_id"], id);
    EXPECT_EQ(lines[0]["result"], "programmed");
    EXPECT_EQ(lines[0]["after_exit_code"], 3);
    EXPECT_EQ(ReadFile(seen), id);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a field was run by a shell";
    terminal.Kill();
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
    std::filesystem::remove_all(bench);
}

// At 80 columns with long by-id names each port's state is still seen: the state word in
// its column, the name cut in the middle where its serial number stays, the counts and
// the reason; the state word in colour, and none with NO_COLOR set.
TEST_F(ZovflashStation, EightyColumnsShowEachPortsStateInColourUnlessNoColor) {
    const std::filesystem::path bench = "/tmp/zc-" + std::to_string(::getpid());
    const std::filesystem::path byId = bench / "serial/by-id";
    std::filesystem::create_directories(byId);
    const std::filesystem::path a = byId / "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0";
    const std::filesystem::path b = byId / "usb-FTDI_FT232R_USB_UART_B7119jtQ-if00-port0";
    for (const bool noColour : {false, true}) {
        SCOPED_TRACE(noColour ? "NO_COLOR=1" : "in colour");
        const auto socket = dir / (noColour ? "plain.sock" : "colour.sock");
        test::TTmuxSession terminal(socket, 80, 24,
                                    std::string(noColour ? "NO_COLOR=1 " : "") + ZOVFLASH_PATH +
                                        " --station --yes --port " + a.string() + " --port " +
                                        b.string() + "; sleep 60");
        TBoard bad =
            Plug(b, std::string("bad") + (noColour ? "1" : "2"), {"--withhold-record", "1:1000"});
        const std::string screen = terminal.WaitForScreen(
            [](const std::string& Screen) { return Screen.find("FAILED") != std::string::npos; },
            60s);
        // Cut in the middle: the head of the path, then its tail with the serial number.
        const std::string shortB =
            b.string().substr(0, 8) + "~" + b.string().substr(b.string().size() - 19);
        EXPECT_NE(screen.find(" WAIT    " + a.string().substr(0, 8) + "~"), std::string::npos)
            << screen;
        EXPECT_NE(screen.find(" FAILED  " + shortB + "  0 ok 1 fail  #1  Nie udało się"),
                  std::string::npos)
            << screen;
        EXPECT_NE(screen.find("total: programmed 0, failed 1, yield 0%"), std::string::npos)
            << screen;
        for (const std::string& line : Lines(screen)) {
            EXPECT_LE(line.size(), 80u * 2) << line;  // UTF-8: no line wraps at 80 columns
        }
        const std::string escapes =
            test::ShellOutput("tmux -S '" + socket.string() + "' capture-pane -p -e");
        // Red behind the word: SGR 41, whatever else tmux writes with it.
        const bool red = escapes.find(";41m FAILED ") != std::string::npos ||
                         escapes.find("[41m FAILED ") != std::string::npos;
        EXPECT_EQ(red, !noColour) << escapes;
        // Stopped before its terminal goes: a station outlives a hang-up.
        terminal.SendKeys("C-c");
        terminal.WaitForScreen(
            [](const std::string& Screen) { return Screen.find("Summary:") != std::string::npos; },
            30s);
        terminal.Kill();
        bad.Process->Signal(SIGTERM);
        EXPECT_EQ(bad.Process->Wait(10s), 0);
    }
    std::filesystem::remove_all(bench);
}

// The record file rotated (renamed, as logrotate does, then SIGHUP) and removed: the
// station opens it anew under its name at once on the signal, and before the next line
// when the name leads elsewhere; no line goes into a renamed or deleted file.
TEST_F(ZovflashStation, ARotatedOrRemovedRecordFileIsOpenedAnew) {
    const auto port = dir / "port";
    auto station = Station({port}, {});
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 1, "waiting for the port"), 10s));
    TBoard first = Plug(port, "first");
    EXPECT_EQ(first.Process->Wait(60s), 0);
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 2, "waiting for the port"), 20s));
    std::filesystem::rename(log, dir / "bench.jsonl.1");
    station->Signal(SIGHUP);
    // The signal alone makes the file again: looked for until it is there.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(log) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(std::filesystem::exists(log)) << "SIGHUP did not open the file anew";
    TBoard second = Plug(port, "second");
    EXPECT_EQ(second.Process->Wait(60s), 0);
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 3, "waiting for the port"), 20s));
    std::filesystem::remove(log);
    TBoard third = Plug(port, "third");
    EXPECT_EQ(third.Process->Wait(60s), 0);
    ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 3), 20s));
    station->Signal(SIGINT);
    EXPECT_EQ(station->Wait(20s), 0) << station->Stderr();
    const auto rotated = LogLines(dir / "bench.jsonl.1");
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_EQ(rotated[0]["device"], 1);
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1u) << ReadFile(log);
    EXPECT_EQ(lines[0]["device"], 3);
    EXPECT_EQ(AllLogLines(log).back()["session"], true);
}

// More ports than one process runs at once: refused before any opens, with what to do.
TEST_F(ZovflashStation, TooManyPortsAreRefusedBeforeAnyOpens) {
    const auto list = dir / "ports.txt";
    {
        std::ofstream out(list);
        for (int i = 0; i < 30'000; ++i) {
            out << (dir / ("p" + std::to_string(i))).string() << "\n";
        }
    }
    const auto port = dir / "p0";
    TBoard board = Plug(port, "board", {});
    TChildProcess flash({ZOVFLASH_PATH, "--ports-from", list.string(), "--json", "--yes"});
    EXPECT_EQ(flash.Wait(30s), 2);
    EXPECT_EQ(flash.Stderr(),
              "zovflash: 30000 ports named; at most 512 run at once (start one zovflash per "
              "group of ports)\n");
    EXPECT_EQ(flash.Stdout(), "");
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
    EXPECT_EQ(board.ReportJson()["version_requests"], 0);
}

// A board whose loader falls back to the running firmware during a run (memory kept), on a
// port that stays: stopped mid-way, it is not programmed, so its firmware answering is a
// board to program; after its last record it may have restarted into the image, so it is
// waited on to leave like a programmed one, never programmed twice.
struct TRestartCase {
    const char* Name;
    int ResetAfterRecord;
    bool RunAgain;
};

void PrintTo(const TRestartCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ZovflashStationRestart : public ZovflashStation,
                               public ::testing::WithParamInterface<TRestartCase> {};

TEST_P(ZovflashStationRestart, ABoardBackInItsFirmwareIsRunAgainOnlyIfItStoppedMidWay) {
    const TRestartCase& c = GetParam();
    const auto port = dir / "port";
    auto station = Station({port}, {"--yes", "--trace"});
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 1, "waiting for the port"), 10s));
    TBoard board =
        Plug(port, "board", {"--reset-after-record", std::to_string(c.ResetAfterRecord)});
    ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 1), 60s)) << station->Stdout();
    if (c.RunAgain) {
        ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 2), 60s)) << station->Stdout();
    } else {
        ASSERT_TRUE(
            station->WaitForOutput(Waiting(port, 1, "waiting for the device to be removed"), 20s));
        // The firmware's version reply as the trace shows what came in; three more of them
        // are three removal probes that the restarted board answered.
        const std::string reply = "RX:FF FF 01 06 80 00 02 00 05 8C";
        const auto replies = [&] {
            const std::string err = station->Stderr();
            int count = 0;
            for (auto at = err.find(reply); at != std::string::npos; at = err.find(reply, at + 1)) {
                ++count;
            }
            return count;
        };
        const int before = replies();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (replies() < before + 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(replies(), before + 3) << station->Stderr();
    }
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
    const int boards = c.RunAgain ? 2 : 1;
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, boards + 1, "waiting for the port"), 20s))
        << station->Stdout();
    station->Signal(SIGINT);
    EXPECT_EQ(station->Wait(20s), 1);

    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(boards)) << ReadFile(log);
    EXPECT_EQ(lines[0]["result"], "failed");
    const TJson report = board.ReportJson();
    if (c.RunAgain) {
        EXPECT_EQ(lines[1]["result"], "programmed");
        EXPECT_EQ(test::DumpedMemory(board.Dump), test::DemoImageData());
    } else {
        // Every record went out once, in the one run.
        ASSERT_EQ(report["records"].size(), 11u);
        for (const auto& record : report["records"]) {
            EXPECT_EQ(record["times_sent"], 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Restarts, ZovflashStationRestart,
                         ::testing::Values(TRestartCase{"AfterRecord5", 5, true},
                                           TRestartCase{"AfterTheLastRecord", 11, false}),
                         [](const ::testing::TestParamInfo<TRestartCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// Boards changed at the adapter's cable: one port node for the whole session, the next board
// on it a short gap after the previous one's run ended (or after it was pulled mid-run).
struct TSwapCase {
    const char* Name;
    // When the next board comes on: --swap-gap MS or --swap-after-requests N, and after a
    // pulled board --pull-gap MS.
    std::vector<std::string> When;
    int PulledAfterRecord = 0;  // 0: no board is pulled mid-run
};

void PrintTo(const TSwapCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ZovflashStationSwap : public ZovflashStation,
                            public ::testing::WithParamInterface<TSwapCase> {};

TEST_P(ZovflashStationSwap, EveryBoardOnTheKeptPortIsProgrammedOnce) {
    const TSwapCase swap = GetParam();
    const auto port = dir / "port";
    auto station = Station({port}, {"--yes"});
    ASSERT_TRUE(station->WaitForOutput(Waiting(port, 1, "waiting for the port"), 10s))
        << station->Stdout() << station->Stderr();

    constexpr int kBoards = 3;
    std::vector<std::string> options = {"--link", port.string(), "--boards", "3",
                                        "--exit-after-final"};
    options.insert(options.end(), swap.When.begin(), swap.When.end());
    if (swap.PulledAfterRecord > 0) {
        options.push_back("--pull-after-record");
        options.push_back(std::to_string(swap.PulledAfterRecord));
    }
    test::TReportingSim sim =
        test::StartReportingSim(ZOVSIM_PATH, dir / "board.json", dir / "board.hex", options);
    // The simulator ends by itself once the last board's run has ended.
    EXPECT_EQ(sim.Process->Wait(30s), 0) << sim.Process->Stderr() << station->Stdout();
    ASSERT_TRUE(station->WaitForOutput(ResultOf(port, kBoards), 20s)) << station->Stdout();
    station->Signal(SIGINT);
    const int firstProgrammed = swap.PulledAfterRecord > 0 ? 2 : 1;
    EXPECT_EQ(station->Wait(20s), firstProgrammed == 1 ? 0 : 1)
        << station->Stdout() << station->Stderr();

    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kBoards)) << ReadFile(log);
    for (int board = 1; board <= kBoards; ++board) {
        SCOPED_TRACE("board " + std::to_string(board));
        const TJson& line = lines[board - 1];
        const auto report = test::SimReport(dir / ("board-" + std::to_string(board) + ".json"));
        EXPECT_EQ(line["device"], board);
        if (board < firstProgrammed) {
            EXPECT_EQ(line["result"], "failed");
            // Records 1 to 5 were answered; the sixth never was.
            EXPECT_EQ(line["message"], "Nie udało się zaprogramować urządzenia! (rekord 6 z 11)");
            EXPECT_EQ(report["records"].size(), static_cast<std::size_t>(swap.PulledAfterRecord));
            EXPECT_FALSE(report["final"].get<bool>());
            continue;
        }
        EXPECT_EQ(line["result"], "programmed");
        EXPECT_EQ(line["exit_code"], 0);
        EXPECT_TRUE(report["final"].get<bool>());
        EXPECT_EQ(line["record_sends"], 11);
        ASSERT_EQ(report["records"].size(), 11u);
        for (const auto& record : report["records"]) {
            EXPECT_EQ(record["times_sent"], 1);
        }
        EXPECT_EQ(test::DumpedMemory(dir / ("board-" + std::to_string(board) + ".hex")),
                  test::DemoImageData());
    }
    const int programmed = kBoards - firstProgrammed + 1;
    const auto all = AllLogLines(log);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kBoards) + 1) << ReadFile(log);
    EXPECT_EQ(all.back()["programmed"], programmed);
    EXPECT_EQ(all.back()["failed"], kBoards - programmed);
    EXPECT_EQ(TJson::parse(Lines(station->Stdout()).back())["ports"],
              TJson::parse(R"([{"port": ")" + port.string() + R"(", "programmed": )" +
                           std::to_string(programmed) + R"(, "failed": )" +
                           std::to_string(kBoards - programmed) + "}]"));
}

const auto kSwapCaseName = [](const ::testing::TestParamInfo<TSwapCase>& Info) {
    return std::string(Info.param.Name);
};

INSTANTIATE_TEST_SUITE_P(
    Gaps, ZovflashStationSwap,
    ::testing::Values(
        TSwapCase{"Gap1000ms", {"--swap-gap", "1000"}},
        // The quickest fixture a probing station can follow, triggered by the station's own
        // probes rather than by a clock: the next board comes on right after the third probe
        // that found no board (with the station's pace, 0.3 to 0.4 s after the run). A
        // station that needed a fourth miss would take it for the one before.
        TSwapCase{"NextBoardRightAfterThreeUnansweredProbes", {"--swap-after-requests", "3"}},
        // A board pulled mid-run is given up only after the run's repeats; whether the next
        // one is put on before that or after, it is programmed: one that answers from its
        // running firmware is not the board the run left in its loader.
        TSwapCase{
            "PulledAfterRecord5NextOnAtOnce", {"--swap-after-requests", "3", "--pull-gap", "0"}, 5},
        TSwapCase{"PulledAfterRecord5NextOnAfter500ms",
                  {"--swap-after-requests", "3", "--pull-gap", "500"},
                  5}),
    kSwapCaseName);

// A board put on half a second after the last left, by the wall clock: met since the
// station's first removal probe comes 100 ms after a run (three silent 100 ms probes: gone at
// about 400 ms), and passed by hand (--gtest_also_run_disabled_tests). Not in the suite: it
// races the wall clock by its nature, with a margin of about 100 ms that a loaded machine can
// eat; the row triggered by the probes above holds the same rule without the race.
INSTANTIATE_TEST_SUITE_P(DISABLED_RealTime, ZovflashStationSwap,
                         ::testing::Values(TSwapCase{"Gap500ms", {"--swap-gap", "500"}}),
                         kSwapCaseName);

// Not met by the station: a programmed board that leaves and is followed within three
// probes is taken for the one before (both answer alike). A fixture that changes boards
// this fast takes --wait-start.
INSTANTIATE_TEST_SUITE_P(DISABLED_QuickerThanTheRemovalProbe, ZovflashStationSwap,
                         ::testing::Values(TSwapCase{"Gap300ms", {"--swap-gap", "300"}},
                                           TSwapCase{"NextBoardAfterTwoUnansweredProbes",
                                                     {"--swap-after-requests", "2"}}),
                         kSwapCaseName);

}  // namespace
}  // namespace zov
