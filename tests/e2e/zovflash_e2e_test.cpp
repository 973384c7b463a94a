// zovflash programs zovsim over a pseudo-terminal; the simulator's report and memory
// dump say what the device really received.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "image/container_inspect.h"
#include "image/container_writer.h"
#include "image/intel_hex.h"
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/handmade_container.h"
#include "support/reporting_sim.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace zov {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::TChildProcess;

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

struct TRunResult {
    int exit = -1;
    double seconds = 0;
    std::string out;
    std::string err;
    nlohmann::json report;
    std::string dump;
};

class ZovflashAgainstZovsim : public ::testing::Test {
  protected:
    std::unique_ptr<TChildProcess> StartSim(std::vector<std::string> options) {
        test::TReportingSim sim =
            test::StartReportingSim(ZOVSIM_PATH, dir / "report.json", dir / "memory.hex", options);
        port = sim.Port;
        return std::move(sim.Process);
    }

    TRunResult Run(std::vector<std::string> simOptions, std::vector<std::string> flashOptions) {
        TRunResult result;
        auto sim = StartSim(std::move(simOptions));
        std::vector<std::string> argv = {ZOVFLASH_PATH, "--port", port, "--trace"};
        argv.insert(argv.end(), flashOptions.begin(), flashOptions.end());
        const auto started = std::chrono::steady_clock::now();
        TChildProcess flash(argv);
        const auto code = flash.Wait(60s);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_TRUE(code.has_value()) << "zovflash did not end";
        result.exit = code.value_or(-1);
        result.out = flash.Stdout();
        result.err = flash.Stderr();
        Finish(*sim, result);
        return result;
    }

    void Finish(TChildProcess& sim, TRunResult& result) {
        sim.Signal(SIGTERM);
        EXPECT_TRUE(sim.Wait(5s).has_value());
        result.report = test::SimReport(dir / "report.json");
        result.dump = ReadFile(dir / "memory.hex");
    }

    test::TTempDir scratch;
    const std::filesystem::path dir = scratch.Root();
    std::string port;
};

TEST_F(ZovflashAgainstZovsim, CleanRunProgramsTheEmbeddedImage) {
    const auto started = std::chrono::steady_clock::now();
    const TRunResult r = Run({}, {});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("ZOV 100 zostało prawidłowo zaprogramowane!"), std::string::npos);
    for (const char* step : {"[1/6]", "[2/6]", "[3/6]", "[4/6]", "[5/6]", "[6/6]"}) {
        EXPECT_NE(r.out.find(step), std::string::npos) << step;
    }
    EXPECT_EQ(r.out.find("Ładowana wersja"), std::string::npos);  // same version: no question
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
    EXPECT_TRUE(r.report["errors"].empty()) << r.report["errors"].dump();
    EXPECT_TRUE(r.report["final"].get<bool>());
    // Each of the embedded image's 11 records reached the device. A loaded machine may hold
    // an acknowledgement past the 100 ms repeat, so a record may go out twice; that an
    // acknowledged record is not sent again is the worker's tests' concern (injected clock).
    ASSERT_EQ(r.report["records"].size(), 11u);
    for (const auto& record : r.report["records"]) {
        EXPECT_GE(record["times_sent"].get<int>(), 1) << record.dump();
    }
    std::cout << "clean run of the embedded image took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

TEST_F(ZovflashAgainstZovsim, DeviceAlreadyInItsLoaderIsProgrammedWithoutAQuestion) {
    const TRunResult r = Run({"--loader"}, {});
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Ładowana wersja"), std::string::npos);
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
}

struct VersionCase {
    const char* name;
    const char* device;
    const char* answer;
    int exit;
    const char* question;  // a piece of the question shown, or "" for none
};

class VersionOutcome : public ZovflashAgainstZovsim,
                       public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionOutcome, EndsAsTheAnswerSays) {
    const auto& c = GetParam();
    std::vector<std::string> flash;
    if (*c.answer) {
        flash.push_back(c.answer);
    }
    const TRunResult r = Run({"--version", c.device}, flash);
    EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
    if (*c.question) {
        EXPECT_NE(r.out.find(c.question), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.out.find("Ładowana wersja"), std::string::npos);
    }
    if (c.exit == 6) {
        EXPECT_FALSE(r.report["write_start"].get<bool>());
        EXPECT_TRUE(r.report["erase_banks"].empty());
    } else {
        EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOutcome,
    ::testing::Values(
        VersionCase{"Same", "2.05", "--no", 0, ""},
        VersionCase{"NotNewerYes", "2.10", "--yes", 0,
                    "Ładowana wersja programu (2.05 PL) nie jest nowszą wersją programu dla "
                    "tego urządzenia (2.10)!"},
        VersionCase{"NotNewerNo", "2.10", "--no", 6, "nie jest nowszą"},
        VersionCase{"NotNewerNoTerminal", "2.10", "", 6, "nie jest nowszą"},
        VersionCase{"NewerYes", "2.00", "--yes", 0,
                    "Ładowana wersja programu (2.05 PL) jest nowszą wersją programu dla tego "
                    "urządzenia !"},
        VersionCase{"NewerNo", "2.00", "--no", 6, "jest nowszą wersją"}),
    [](const auto& row) { return std::string(row.param.name); });

// A script without a terminal learns that the question can be answered for it.
TEST_F(ZovflashAgainstZovsim, NoTerminalToAskOnNamesYesAndNo) {
    const TRunResult r = Run({"--version", "2.10"}, {});
    EXPECT_EQ(r.exit, 6);
    EXPECT_EQ(CountOf(r.err,
                      "zovflash: a version question was answered No: no terminal to ask "
                      "on; give --yes or --no to answer it\n"),
              1)
        << r.err;
}

// The person at the terminal reads the question there while the JSON goes to a file; the
// default taken with Enter says what it did.
TEST_F(ZovflashAgainstZovsim, JsonRunAsksInFullOnTheTerminalAndEnterSaysWhatHappened) {
    auto sim = StartSim({"--version", "2.10"});
    const auto events = dir / "events.jsonl";
    test::TTmuxSession terminal(dir / "t.sock", 160, 30,
                                std::string(ZOVFLASH_PATH) + " --port " + port + " --json > " +
                                    events.string() + "; echo exit=$?; sleep 30");
    const std::string asked = terminal.WaitForScreen(
        [](const std::string& Screen) { return Screen.find("[t/N]") != std::string::npos; }, 20s);
    EXPECT_NE(asked.find("Ładowana wersja programu (2.05 PL) nie jest nowszą wersją programu dla "
                         "tego urządzenia (2.10)!\nCzy przeprowadzić programowanie ?\n[t/N]"),
              std::string::npos)
        << asked;
    terminal.SendKeys("Enter");
    const std::string ended = terminal.WaitForScreen(
        [](const std::string& Screen) { return Screen.find("exit=") != std::string::npos; }, 20s);
    EXPECT_NE(ended.find("[t/N]\nNie: nothing written\nexit=6"), std::string::npos) << ended;
    const std::string json = ReadFile(events);
    EXPECT_EQ(json.find("[t/N]"), std::string::npos) << json;
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NO_THROW(nlohmann::json::parse(line)) << line;
    }
}

// On a pipe, an image of a few records shows each one, none seeming skipped.
TEST_F(ZovflashAgainstZovsim, ProgressOnAPipeShowsEveryRecordOfASmallImage) {
    const TRunResult r = Run({}, {});
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string image = ReadFile(DEFAULT_IMAGE_PATH);
    const auto records = DescribeContainer(TBytes(image.begin(), image.end())).Records.size();
    ASSERT_LE(records, 20u);
    for (std::size_t done = 0; done <= records; ++done) {
        const std::string line =
            "% (" + std::to_string(done) + "/" + std::to_string(records) + ")\n";
        EXPECT_EQ(CountOf(r.out, line), 1) << line << r.out;
    }
}

TEST_F(ZovflashAgainstZovsim, WrongDeviceIsRefused) {
    const TRunResult r = Run({"--version", "1.99"}, {"--yes"});
    EXPECT_EQ(r.exit, 5);
    EXPECT_NE(r.err.find("Połączono z urządzeniem ZOV-100 v1.99.\nTen program nie jest "
                         "przeznaczony do tego urządzenia!"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.report["erase_banks"].empty());
}

TEST_F(ZovflashAgainstZovsim, SilentDeviceFailsAfterTwelveRequests) {
    const TRunResult r = Run({"--silent"}, {});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Nie wykryto urządzenia"), std::string::npos);
    EXPECT_EQ(CountOf(r.err, "TX:FF FF 00 80 7E "), 12);
}

TEST_F(ZovflashAgainstZovsim, RecordWithheldThreeTimesIsSentUntilItsFourthSendIsAnswered) {
    const TRunResult r = Run({"--withhold-record", "1:3"}, {});
    ASSERT_EQ(r.exit, 0) << r.err;
    // Four sends at least; more if a loaded machine holds the fourth answer past a repeat.
    EXPECT_GE(r.report["records"][1]["times_sent"].get<int>(), 4);
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
}

TEST_F(ZovflashAgainstZovsim, RecordWithheldForGoodFailsAfterItsTwelfthSend) {
    const TRunResult r = Run({"--withhold-record", "1:1000"}, {});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(CountOf(r.err, "\n1 --- wOczek "), 12);
    // The port closes right after the 12th send; a loaded machine may close it before
    // the simulator has read that last frame.
    const int received = r.report["records"][1]["times_sent"].get<int>();
    EXPECT_GE(received, 11);
    EXPECT_LE(received, 12);
    EXPECT_EQ(r.report["records"].size(), 2u);
    EXPECT_FALSE(r.report["final"].get<bool>());
    EXPECT_EQ(r.out.find("prawidłowo zaprogramowane"), std::string::npos);
    EXPECT_NE(r.err.find("Nie udało się zaprogramować urządzenia"), std::string::npos);
}

TEST_F(ZovflashAgainstZovsim, NoiseBeforeARepliesIsSkipped) {
    const TRunResult r = Run({"--noise", "01 02 EE 03 FF 04"}, {});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
}

TEST_F(ZovflashAgainstZovsim, HangUpInTheMiddleOfTheRecordsFails) {
    const TRunResult r = Run({"--hangup-after-record", "2"}, {});
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("prawidłowo zaprogramowane"), std::string::npos);
}

TEST_F(ZovflashAgainstZovsim, ResetInTheMiddleOfTheRecordsFails) {
    const TRunResult r = Run({"--reset-after-record", "2"}, {});
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_FALSE(r.report["final"].get<bool>());
}

TEST_F(ZovflashAgainstZovsim, InterruptInTheMiddleClosesThePortAndExits130) {
    auto sim = StartSim({"--reply-delay", "60"});
    TChildProcess flash({ZOVFLASH_PATH, "--port", port});
    ASSERT_TRUE(flash.WaitForOutput("[5/6]", 20s)) << flash.Stdout() << flash.Stderr();
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(10s), 130);
    EXPECT_NE(flash.Stderr().find("interrupted"), std::string::npos);
    EXPECT_EQ(flash.Stdout().find("prawidłowo zaprogramowane"), std::string::npos);
    // The port was given back: a second programmer can take it and finish the job.
    TChildProcess again({ZOVFLASH_PATH, "--port", port});
    EXPECT_EQ(again.Wait(60s), 0) << again.Stderr();
    TRunResult r;
    Finish(*sim, r);
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
}

struct BoundCase {
    const char* name;
    std::vector<std::string> sim;
    std::vector<std::string> flash;
    const char* text;
};

class BoundedRun : public ZovflashAgainstZovsim, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(BoundedRun, GivesUpWithinTheBoundAndExits1) {
    const auto& c = GetParam();
    const auto started = std::chrono::steady_clock::now();
    const TRunResult r = Run(c.sim, c.flash);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("prawidłowo zaprogramowane"), std::string::npos);
    EXPECT_FALSE(r.report["final"].get<bool>());
    // A one-second bound, with room for a loaded machine.
    EXPECT_LT(took, 10s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedRun,
    ::testing::Values(BoundCase{"LoaderNeverAnswers",
                                {"--no-loader-answer"},
                                {"--loader-timeout", "1"},
                                "Urządzenie nie weszło w tryb programowania w ciągu 1 s"},
                      BoundCase{"WholeRun",
                                {"--reply-delay", "60"},
                                {"--timeout", "1"},
                                "Programowanie nie zakończyło się w ciągu 1 s"}),
    [](const auto& row) { return std::string(row.param.name); });

// Output that can no longer be written (a reader that quit, a terminal that went away)
// must not stop a run half-way: the device ends up programmed and the exit code says so.
struct OutputLossCase {
    const char* name;
    const char* closeStdoutOn;  // "" keeps reading to the end
    int signal;                 // sent once the records are being written; 0 for none
};

class OutputLoss : public ZovflashAgainstZovsim,
                   public ::testing::WithParamInterface<OutputLossCase> {};

TEST_P(OutputLoss, RunStillProgramsTheWholeImage) {
    const auto& c = GetParam();
    auto sim = StartSim({"--reply-delay", "20"});
    TChildProcess flash({ZOVFLASH_PATH, "--port", port, "--trace"}, c.closeStdoutOn);
    if (c.signal != 0) {
        ASSERT_TRUE(flash.WaitForOutput("[5/6]", 20s)) << flash.Stdout() << flash.Stderr();
        flash.Signal(c.signal);
    }
    EXPECT_EQ(flash.Wait(60s), 0) << flash.Stdout() << flash.Stderr();
    TRunResult r;
    Finish(*sim, r);
    EXPECT_TRUE(r.report["final"].get<bool>());
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLoss,
    ::testing::Values(OutputLossCase{"StdoutPipeClosedAtFirstProgressLine", "% (", 0},
                      OutputLossCase{"HangUpWhileWritingRecords", "", SIGHUP},
                      OutputLossCase{"HangUpAfterThePipeClosed", "[5/6]", SIGHUP}),
    [](const auto& row) { return std::string(row.param.name); });

// The real thing behind SIGHUP: the terminal that zovflash runs in goes away (a tmux
// session killed like a closed window or a dropped remote login).
TEST_F(ZovflashAgainstZovsim, TerminalClosedWhileWritingRecordsStillProgramsTheDevice) {
    auto sim = StartSim({"--reply-delay", "30"});
    test::TTmuxSession terminal(
        dir / "t.sock", 100, 30,
        std::string("exec ") + ZOVFLASH_PATH + " --port " + port + " --yes");
    const pid_t flash = terminal.PanePid();
    ASSERT_GT(flash, 0);
    const std::string screen = terminal.WaitForScreen(
        [](const std::string& Screen) { return Screen.find("[5/6]") != std::string::npos; }, 20s);
    ASSERT_NE(screen.find("[5/6]"), std::string::npos);
    terminal.Kill();
    // Not our child: it has ended once it is gone or a zombie left for its new parent.
    const auto ended = [flash] {
        std::ifstream stat("/proc/" + std::to_string(flash) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!ended() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(ended()) << "zovflash did not end";
    TRunResult r;
    Finish(*sim, r);
    EXPECT_TRUE(r.report["final"].get<bool>());
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
}

TEST_F(ZovflashAgainstZovsim, PortThatDoesNotOpenExits4) {
    TChildProcess flash({ZOVFLASH_PATH, "--port", (dir / "no-such-port").string()});
    EXPECT_EQ(flash.Wait(10s), 4);
    EXPECT_NE(flash.Stderr().find("Wybierz numer portu COM"), std::string::npos);
}

// A script's log must say why the port would not open, not only the wizard's text.
TEST_F(ZovflashAgainstZovsim, PortHeldByAnotherRunIsRefusedNamingIt) {
    auto sim = StartSim({"--reply-delay", "60"});
    TChildProcess first({ZOVFLASH_PATH, "--port", port});
    ASSERT_TRUE(first.WaitForOutput("[3/6]", 20s)) << first.Stderr();
    TChildProcess second({ZOVFLASH_PATH, "--port", port});
    EXPECT_EQ(second.Wait(10s), 4);
    EXPECT_NE(
        second.Stderr().find("Wybierz numer portu COM\n" + port + " is in use by zovflash (pid "),
        std::string::npos)
        << second.Stderr();
}

TEST_F(ZovflashAgainstZovsim, RefusedImageExits3BeforeThePortIsOpened) {
    const auto bad = dir / "bad.zov";
    std::ofstream(bad, std::ios::binary) << std::string(70, '\x01');
    TChildProcess flash({ZOVFLASH_PATH, "--port", "/dev/null", "--image", bad.string()});
    EXPECT_EQ(flash.Wait(10s), 3);
    EXPECT_NE(flash.Stderr().find("Wskazany plik nie jest prawidłowym plikiem"), std::string::npos);
}

void WriteFile(const std::filesystem::path& path, const TBytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Below the wizard's sentence the terminal says which file and why, with what to do.
TEST_F(ZovflashAgainstZovsim, RefusedImageSaysWhyBelowTheSentence) {
    struct TCase {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const std::string sentence = "Wskazany plik nie jest prawidłowym plikiem\n";
    for (const TCase& c :
         {TCase{"empty.zov", "", "the file is empty; a firmware container has at least 60 bytes"},
          TCase{"short.zov", "abc\x01",
                "too short: 4 bytes, but a firmware container's key and "
                "header alone take 60"},
          TCase{"image.hex", ":0100000001FE\n:00000001FF\n",
                "this is an Intel HEX file, not a firmware container: pack it with zovimg pack "
                "(zovimg pack IN -o OUT.zov --version 2.05)"}}) {
        const auto file = dir / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        TChildProcess flash({ZOVFLASH_PATH, "--port", "/dev/null", "--image", file.string()});
        EXPECT_EQ(flash.Wait(10s), 3) << c.name;
        EXPECT_EQ(flash.Stderr(), sentence + "zovflash: " + file.string() + ": " + c.reason + "\n");
    }
    const auto kind = dir / "kind.zov";
    WriteFile(kind, test::HandContainer({.KindCode = "01"}, {}));
    TChildProcess flash({ZOVFLASH_PATH, "--port", "/dev/null", "--image", kind.string()});
    EXPECT_EQ(flash.Wait(10s), 3);
    EXPECT_EQ(flash.Stderr(), "zovflash: " + kind.string() +
                                  ": kind code \"01\": the programmer takes only images of kind "
                                  "\"00\" (zovimg pack --kind 00)\n");
}

// A script reading the JSON stream learns of a refused image as of any other ending.
TEST_F(ZovflashAgainstZovsim, RefusedImageEndsTheJsonStreamWithResultAndSummary) {
    const auto bad = dir / "bad.zov";
    std::ofstream(bad, std::ios::binary) << "\x01\x02\x03";
    TChildProcess flash({ZOVFLASH_PATH, "--port", "/dev/null", "--port", "/dev/zero", "--image",
                         bad.string(), "--json"});
    EXPECT_EQ(flash.Wait(10s), 3);
    std::istringstream lines(flash.Stdout());
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(lines, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    const std::string message = bad.string() +
                                ": too short: 3 bytes, but a firmware "
                                "container's key and header alone take 60";
    ASSERT_EQ(events.size(), 3u) << flash.Stdout();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i]["event"], "result");
        EXPECT_EQ(events[i]["port"], i == 0 ? "/dev/null" : "/dev/zero");
        EXPECT_EQ(events[i]["result"], "image_refused");
        EXPECT_EQ(events[i]["exit_code"], 3);
        EXPECT_EQ(events[i]["message"], message);
    }
    EXPECT_EQ(events[2]["event"], "summary");
    EXPECT_EQ(events[2]["exit_code"], 3);
    EXPECT_EQ(events[2]["ports"].size(), 2u);
    EXPECT_EQ(events[2]["ports"][1]["result"], "image_refused");
}

TEST_F(ZovflashAgainstZovsim, ControlCharactersOfTheHeaderAreShownEscaped) {
    const auto image = dir / "esc.zov";
    const TBytes container = test::HandContainer({.Version = "2\x1b"
                                                             "5 \x1b[2JPL"},
                                                 {});
    WriteFile(image, container);
    auto sim = StartSim({"--version", "2.10"});  // newer than 2?5: a question follows
    TChildProcess flash({ZOVFLASH_PATH, "--port", port, "--image", image.string(), "--no"});
    EXPECT_EQ(flash.Wait(20s), 6) << flash.Stderr();
    const std::string out = flash.Stdout();
    EXPECT_NE(out.find("ZOV-100  2.\\x1b5 \\x1b[\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Ładowana wersja programu (2.\\x1b5 \\x1b[) nie jest"), std::string::npos)
        << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

// 94 records of 256 bytes packed with seed 21: a blind draw of keys gave records 92 and
// 93 the same key, and a late answer to a repeat of 92 then acknowledged 93, leaving
// 0x5D00-0x5DFF unwritten.
THexImage NinetyFourRecords() {
    THexImage image;
    image[0x0000] = std::vector<std::uint8_t>(94 * 256);
    for (std::size_t i = 0; i < image[0x0000].size(); ++i) {
        image[0x0000][i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    return image;
}

TEST_F(ZovflashAgainstZovsim, LateDuplicateAcknowledgementLeavesNoRecordOut) {
    const THexImage image = NinetyFourRecords();
    const auto packed = dir / "seed21.zov";
    WriteFile(packed,
              PackContainer(image, {.Version = "205 PL", .BuildTime = 1700000000, .Seed = 21}));
    // 92 is answered only once its repeat has arrived, and the answer to that repeat only
    // once 93 has arrived, which the device ignores the first time.
    const TRunResult r =
        Run({"--answer-late", "92", "--release-late", "92:93", "--withhold-record", "93:1"},
            {"--image", packed.string()});
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(ReadIntelHex(r.dump), image);
    // Each went out again at least once; a loaded machine may add a repeat.
    EXPECT_GE(r.report["records"][92]["times_sent"].get<int>(), 2);
    EXPECT_GE(r.report["records"][93]["times_sent"].get<int>(), 2);
    // When the repeats go out (not on the line time of the records answered before them)
    // is the worker's, tried on its own clock: AnAnswerShowsTheLineFree... in worker_test.
}

// Each record of a run goes out under a key of its own, so a file whose neighbours share
// a key programs: a late answer to one can no longer pass for the other's.
TEST_F(ZovflashAgainstZovsim, ImageWithNeighboursSharingAKeyPrograms) {
    // A good container with its first record written twice in a row, the second dropped.
    const TBytes good = PackContainer({{0x0100, {1, 2, 3}}, {0x0200, {4}}},
                                      {.Version = "205 PL", .BuildTime = 1700000000, .Seed = 3});
    const TContainerReport parts = DescribeContainer(good);
    ASSERT_EQ(parts.Records.size(), 2u);
    TBytes twice(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(parts.Records[1].Offset));
    twice.insert(twice.end(), good.begin() + static_cast<std::ptrdiff_t>(parts.Records[0].Offset),
                 good.begin() + static_cast<std::ptrdiff_t>(parts.Records[1].Offset));
    const auto shared = dir / "twice.zov";
    WriteFile(shared, twice);

    const TRunResult r = Run({}, {"--image", shared.string()});
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(ReadIntelHex(r.dump), (THexImage{{0x0100, {1, 2, 3}}}));
    ASSERT_EQ(r.report["records"].size(), 2u);
    EXPECT_NE(r.report["records"][0]["key"], r.report["records"][1]["key"]);
}

TEST_F(ZovflashAgainstZovsim, UsageErrorsExit2) {
    TChildProcess noPort({ZOVFLASH_PATH});
    EXPECT_EQ(noPort.Wait(10s), 2);
    TChildProcess both({ZOVFLASH_PATH, "--port", "x", "--yes", "--no"});
    EXPECT_EQ(both.Wait(10s), 2);
    for (const char* bound : {"--loader-timeout", "--timeout"}) {
        for (const char* value : {"-1", "soon"}) {
            TChildProcess bad({ZOVFLASH_PATH, "--port", "x", bound, value});
            EXPECT_EQ(bad.Wait(10s), 2) << bound << " " << value;
        }
    }
}

// The line of a real 9600 bit/s port, played by the simulator: each byte reaches the device
// ten bit times after the one before it while the programmer's write returns at once, as
// into a USB adapter's buffer; answers come at the same pace, and with a latency in the
// adapter's lumps. The run's time is held against the line model of docs/PERFORMANCE.md,
// worked out here from the frame sizes: per record its frame's (L + 10 bytes) time on the
// line, two 20 ms turns and one lump interval; 980 ms of turns and 57 bytes of other frames.
struct LineCase {
    const char* name;
    int records;
    int length;   // data bytes per record
    int latency;  // ms, 0 for none
};

double LineModelMs(const LineCase& c) {
    const double byteMs = 10 * 1000.0 / 9600;
    const double perRecord = (c.length + 10) * byteMs + 2 * 20 + c.latency;
    return 980 + 57 * byteMs + c.records * perRecord;
}

THexImage SpacedRecords(int Records, int Length) {
    THexImage image;
    // Runs twice their length apart, so that each becomes a record of its own.
    for (int r = 0; r < Records; ++r) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(Length));
        for (int i = 0; i < Length; ++i) {
            data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r * 31 + i * 7);
        }
        image[static_cast<std::uint16_t>(r * 2 * Length)] = data;
    }
    return image;
}

class LineRun : public ZovflashAgainstZovsim, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineRun, ProgramsAtTheLinesPaceWithNoRepeatPassedOn) {
    const LineCase& c = GetParam();
    const THexImage image = SpacedRecords(c.records, c.length);
    const auto packed = dir / "line.zov";
    WriteFile(packed,
              PackContainer(image, {.Version = "205 PL", .BuildTime = 1700000000, .Seed = 9}));
    const TRunResult r = Run({"--baud", "9600", "--latency", std::to_string(c.latency)},
                             {"--image", packed.string()});
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(ReadIntelHex(r.dump), image);
    EXPECT_TRUE(r.report["errors"].empty()) << r.report["errors"].dump();
    ASSERT_EQ(r.report["records"].size(), static_cast<std::size_t>(c.records));
    // On a quiet machine every record goes once (the benchmark's line case holds it to
    // that, and its time to 2 % of the model). Here a loaded machine may stall an answer
    // past its 100 ms, now and then; each stall costs one repeat. A repeat must never
    // pass on to the records written behind it, as it did while repeats ignored the
    // bytes still queued, and every 266-byte record went out twice while the line's time
    // was not counted at all: at most half of the records may have gone out again.
    int repeated = 0;
    for (const auto& record : r.report["records"]) {
        EXPECT_GE(record["times_sent"].get<int>(), 1) << record.dump();
        repeated += record["times_sent"].get<int>() > 1 ? 1 : 0;
    }
    EXPECT_LE(repeated, c.records / 2) << r.report["records"].dump();
    // Never faster than the line carries the frames. The time against the model is the
    // benchmark's (scripts/bench.sh, on a quiet machine); here only a gross fault of the
    // pacing, such as a repeat waiting on the queue of every earlier record, would pass
    // two and a half times the model, which a starved machine stays well within.
    const double model = LineModelMs(c);
    const double lineOnly = c.records * (c.length + 10) * 10 * 1000.0 / 9600;
    EXPECT_GE(r.seconds * 1000, lineOnly);
    EXPECT_LE(r.seconds * 1000, model * 2.5);
    std::cout << c.name << ": " << r.seconds * 1000 << " ms, line model " << model << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, LineRun,
                         ::testing::Values(LineCase{"Long", 16, 256, 0},
                                           LineCase{"LongWithLatency", 16, 256, 16},
                                           LineCase{"Short", 16, 16, 0},
                                           LineCase{"ShortWithLatency", 16, 16, 16}),
                         [](const auto& row) { return std::string(row.param.name); });

// Faults that ended in "programmed" with data missing. Record 2's answers come one send
// late while later records are answered at once; the answer still held for it goes out
// when record 4 first arrives, and that first copy of record 4 is lost. The late answer
// must not pass for record 4's: the run either writes record 4 after all or fails.
// Record 2's key makes its answer look like record 4's to a search for the expected
// bytes: the same key, or a key whose bytes in clear are record 4's expected answer
// (60 C3 from 0x3C5A, by tests/sim/answer_frames.py "ack 3C5A").
struct LateAnswerCase {
    const char* name;
    std::uint16_t record2Key;
    bool line;  // on the simulator's 9600 bit/s line with 16 ms lumps, not a bare terminal
};

class LateAnswerMeetsALostRecord : public ZovflashAgainstZovsim,
                                   public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(LateAnswerMeetsALostRecord, NeverEndsProgrammedWithTheRecordMissing) {
    const std::uint16_t keys[] = {0x1111, 0x2222, GetParam().record2Key, 0x4444, 0x3C5A, 0x5555};
    std::vector<test::THandRecord> records;
    THexImage image;
    for (std::uint16_t r = 0; r < 6; ++r) {
        std::vector<std::uint8_t> data(16);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<std::uint8_t>(0x40 + r * 16 + i);
        }
        const auto address = static_cast<std::uint16_t>(r * 0x100);
        records.push_back({.Key = keys[r], .Address = address, .LengthByte = 16, .Data = data});
        image[address] = data;
    }
    const auto path = dir / "late.zov";
    WriteFile(path, test::HandContainer({}, records));
    std::vector<std::string> faults = {"--answer-late",     "2",  "--release-late", "2:4",
                                       "--withhold-record", "4:1"};
    if (GetParam().line) {
        faults.insert(faults.end(), {"--baud", "9600", "--latency", "16"});
    }
    const TRunResult r = Run(faults, {"--image", path.string(), "--yes"});
    // The fault took place: record 2 was repeated, record 4 reached the device.
    ASSERT_GE(r.report["records"].size(), 5u) << r.err;
    EXPECT_GE(r.report["records"][2]["times_sent"].get<int>(), 2);
    if (r.exit == 0) {
        EXPECT_EQ(ReadIntelHex(r.dump), image) << "programmed with data missing";
        EXPECT_GE(r.report["records"][4]["times_sent"].get<int>(), 2);
    } else {
        EXPECT_EQ(r.exit, 1) << r.out << r.err;
        EXPECT_EQ(r.out.find("prawidłowo zaprogramowane"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateAnswerMeetsALostRecord,
    ::testing::Values(LateAnswerCase{"SameKey", 0x3C5A, false},
                      LateAnswerCase{"KeyHoldsTheExpectedBytes", 0x60C3, false},
                      LateAnswerCase{"SameKeyOnTheLine", 0x3C5A, true},
                      LateAnswerCase{"KeyHoldsTheExpectedBytesOnTheLine", 0x60C3, true}),
    [](const auto& row) { return std::string(row.param.name); });

// An erase answered with a failure (the bank, then 04 instead of 03) is no erase: the run
// waits for a good answer until its bound and never writes.
class FailedErase : public ZovflashAgainstZovsim, public ::testing::WithParamInterface<int> {};

TEST_P(FailedErase, IsNeverTakenForDone) {
    const std::string bank = std::to_string(GetParam());
    const TRunResult r = Run({"--fail-erase", bank + ":1000"}, {"--timeout", "2"});
    EXPECT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Programowanie nie zakończyło się w ciągu 2 s"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("prawidłowo zaprogramowane"), std::string::npos);
    EXPECT_FALSE(r.report["write_start"].get<bool>());
    EXPECT_FALSE(r.report["final"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Banks, FailedErase, ::testing::Values(1, 2),
                         [](const auto& row) { return "Bank" + std::to_string(row.param); });

// A device that answers each send of a command only once the next send has arrived: the
// answer carries the earlier send's key, which is still awaited. The loader probe is
// repeated every turn while the loader is sought, the end-of-write command every 100 ms.
class AnsweredAfterTheRepeat : public ZovflashAgainstZovsim,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(AnsweredAfterTheRepeat, StillCompletes) {
    const TRunResult r = Run({"--answer-late", GetParam()}, {});
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(ReadIntelHex(r.dump), test::DemoImageData());
    EXPECT_TRUE(r.report["final"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Commands, AnsweredAfterTheRepeat, ::testing::Values("probe", "end"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace zov
