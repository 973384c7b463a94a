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
std::vector<TJson> LogLines(const std::filesystem::path& Path) {
    const std::string text = ReadFile(Path);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not whole";
    std::vector<TJson> lines;
    for (const std::string& line : Lines(text)) {
        lines.push_back(TJson::parse(line));
    }
    return lines;
}

// One board on the bench: a simulator behind the link path until it ends.
struct TBoard {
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
    static std::string ResultOf(const std::filesystem::path& Port, int Device) {
        return "{\"event\":\"result\",\"port\":\"" + Port.string() +
               "\",\"device\":" + std::to_string(Device) + ",";
    }

    static std::string ImageSha256() {
        return test::ShellOutput(std::string("sha256sum ") + DEFAULT_IMAGE_PATH).substr(0, 64);
    }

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
    for (int device = 1; device <= 3; ++device) {
        for (int i = 0; i < 2; ++i) {
            TChildProcess* station = stations[i].get();
            const auto& port = ports[i];
            ASSERT_TRUE(station->WaitForOutput(Waiting(port, device, "waiting for the port"), 20s))
                << station->Stdout();
        }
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
        EXPECT_EQ(station->Wait(20s), 0) << station->Stdout() << station->Stderr();
    }
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 6u) << ReadFile(log);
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
        if (line.rfind("jq ", 0) == 0) {
            query = line;
        }
    }
    ASSERT_FALSE(query.empty()) << "no jq line in the README";
    const auto replace = [&query](const std::string& From, const std::string& To) {
        const auto at = query.find(From);
        ASSERT_NE(at, std::string::npos) << From << " not in " << query;
        query.replace(at, From.size(), To);
    };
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
    TBoard slow = Plug(port, "slow", {"--reply-delay", "60"});
    ASSERT_TRUE(station->WaitForOutput(
        R"({"event":"progress","port":")" + port.string() + R"(","device":2,"done":3,)", 60s))
        << station->Stdout();
    station->Signal(SIGKILL);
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
    TBoard board = Plug(port, "board", {"--version", "2.10"});
    TChildProcess flash({ZOVFLASH_PATH, "--port", port.string(), "--log", log.string(), "--yes"});
    EXPECT_EQ(flash.Wait(60s), 0) << flash.Stdout() << flash.Stderr();
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["device"], nullptr);
    EXPECT_EQ(lines[0]["image"], nullptr);  // the embedded image
    EXPECT_EQ(lines[0]["device_version"], "2.10");
    EXPECT_EQ(
        lines[0]["questions"],
        TJson::parse(
            R"([{"text": "Ładowana wersja programu (2.05 PL) nie jest nowszą wersją programu dla tego urządzenia (2.10)!\nCzy przeprowadzić programowanie ?",
                               "answer": true, "how": "--yes"}])"));
    EXPECT_EQ(lines[0]["record_sends"], board.RecordReceptions());
}

// A station declines what nobody answered, and never waits on its terminal.
TEST_F(ZovflashStation, QuestionsAreDeclinedWithoutYesOrNo) {
    const auto port = dir / "port";
    TBoard board = Plug(port, "board", {"--version", "2.10"});
    auto station = Station({port}, {});
    ASSERT_TRUE(station->WaitForOutput(ResultOf(port, 1), 30s)) << station->Stdout();
    station->Signal(SIGINT);
    EXPECT_EQ(station->Wait(20s), 1);
    board.Process->Signal(SIGTERM);
    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"], "declined");
    EXPECT_EQ(lines[0]["questions"][0]["answer"], false);
    EXPECT_EQ(lines[0]["questions"][0]["how"], "station default");
    EXPECT_EQ(lines[0]["record_sends"], 0);
}

// A record target that is no regular file stops zovflash before any port opens.
TEST_F(ZovflashStation, ARecordTargetThatIsNoFileIsRefusedBeforeAnyPortOpens) {
    const auto port = dir / "port";
    TBoard board = Plug(port, "board", {});
    std::filesystem::create_directory(dir / "folder");
    for (const std::string& target : {(dir / "folder").string(), std::string("/dev/null")}) {
        TChildProcess flash({ZOVFLASH_PATH, "--station", "--port", port.string(), "--log", target});
        EXPECT_EQ(flash.Wait(10s), 2) << target;
        EXPECT_NE(flash.Stderr().find("cannot write " + target), std::string::npos)
            << flash.Stderr();
    }
    board.Process->Signal(SIGTERM);
    EXPECT_EQ(board.Process->Wait(10s), 0);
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
    const std::string idle =
        shows({a.string() + "  programmed 0, failed 0  #1  waiting for the port",
               b.string() + "  programmed 0, failed 0  #1  waiting for the port"});
    EXPECT_NE(idle.find("11 records, 2 ports"), std::string::npos) << idle;

    TBoard good = Plug(a, "good");
    TBoard bad = Plug(b, "bad", {"--withhold-record", "1:1000"});
    EXPECT_EQ(good.Process->Wait(60s), 0);
    const std::string a2 = a.string() + "  programmed 1, failed 0  #2  waiting for the port";
    const std::string b1 = b.string() +
                           "  programmed 0, failed 1  #1  FAILED  waiting for the device to be "
                           "removed  failed (exit 1)";
    const std::string later = shows({a2, b1});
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

}  // namespace
}  // namespace zov
