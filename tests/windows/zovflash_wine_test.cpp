// zovflash.exe under Wine programs zovsim: the simulator's pseudo-terminal sits behind the
// fixed link that the Wine prefix maps to a COM port (made by scripts/test-windows.sh),
// and Wine gets the modem-status fixture preloaded. Run by the Windows build's CTest, which
// names the programs in the environment.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
#include "support/tmux_session.h"

namespace zov {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::TChildProcess;
namespace fs = std::filesystem;

std::string Env(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? Value : "";
}

// What a Windows program left behind, for a failure to say what happened: its output,
// and the end of the Wine server's log, where a program that Wine could not start (and
// that so ended with no output of its own) leaves its trace.
std::string Said(const TChildProcess& Run) {
    std::string text = "\n--- stdout:\n" + Run.Stdout() + "\n--- stderr:\n" + Run.Stderr();
    const std::string log = Env("ZOV_WINESERVER_LOG");
    if (!log.empty()) {
        const std::string server = ReadFile(log);
        const std::size_t tail = server.size() > 2000 ? server.size() - 2000 : 0;
        text += "\n--- end of the Wine server's log " + log + ":\n" + server.substr(tail);
    }
    return text;
}

// Whether Listed (--list-ports) has a line for Port, ended the Windows way: the name, then
// what is known of it.
bool ListsPort(const std::string& Listed, const std::string& Port) {
    for (std::size_t at = 0, end; (end = Listed.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        const std::string line = Listed.substr(at, end - at);
        if (line == Port || line.rfind(Port + "  ", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Each line of a record file, parsed.
std::vector<nlohmann::json> RecordLines(const fs::path& Log) {
    std::vector<nlohmann::json> lines;
    std::istringstream text(ReadFile(Log));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// How many lines of Screen hold Text.
std::size_t LinesWith(const std::string& Screen, const std::string& Text) {
    std::size_t count = 0;
    std::istringstream lines(Screen);
    for (std::string line; std::getline(lines, line);) {
        count += line.find(Text) != std::string::npos;
    }
    return count;
}

class ZovflashUnderWine : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* Name :
             {"ZOV_WINE", "ZOV_WINE_ZOVFLASH", "ZOV_WINE_PORT", "ZOV_WINE_PORT_LINK",
              "ZOV_WINE_IMAGE", "ZOV_WINE_ZOVIMG", "ZOV_WINE_HOLD", "WINEPREFIX"}) {
            ASSERT_FALSE(Env(Name).empty()) << Name << " is not set (scripts/test-windows.sh)";
        }
    }

    void StartSim(std::vector<std::string> Options) {
        Options.insert(Options.begin(), {"--link", Env("ZOV_WINE_PORT_LINK")});
        Sim = test::StartReportingSim(ZOVSIM_PATH, Dir / "report.json", Dir / "memory.hex", Options)
                  .Process;
        ASSERT_FALSE(HasFailure());
    }

    // zovflash.exe through Wine, with the fixture preloaded and a UTF-8 locale, so that
    // Wine hands a Polish file name on as it is.
    std::unique_ptr<TChildProcess> Flash(std::vector<std::string> Options) {
        return Windows("ZOV_WINE_ZOVFLASH", std::move(Options));
    }
    // The Windows program that the environment variable Program names.
    std::unique_ptr<TChildProcess> Windows(const char* Program, std::vector<std::string> Options) {
        Options.insert(Options.begin(), Env(Program));
        return Wine(std::move(Options));
    }
    // Wine running Command (a program of the prefix, such as reg, or a path).
    std::unique_ptr<TChildProcess> Wine(std::vector<std::string> Command) {
        std::vector<std::string> Argv = {"/usr/bin/env",
                                         std::string("LD_PRELOAD=") + MODEM_SHIM_PATH,
                                         "LC_ALL=C.UTF-8", "WINEDEBUG=-all", Env("ZOV_WINE")};
        Argv.insert(Argv.end(), Command.begin(), Command.end());
        return std::make_unique<TChildProcess>(Argv);
    }

    // Stops the simulator; its report and memory dump are then complete.
    void StopSim() {
        Sim->Signal(SIGTERM);
        EXPECT_TRUE(Sim->Wait(5s).has_value());
        Report = test::SimReport(Dir / "report.json");
        Dump = ReadFile(Dir / "memory.hex");
    }

    // zovflash.exe --station Options in a terminal of its own, as an operator runs it; the
    // shell says "ended-" and the exit code after it.
    std::unique_ptr<test::TTmuxSession> StationInTerminal(const std::string& Options,
                                                          const std::string& Environment = "") {
        return std::make_unique<test::TTmuxSession>(
            Dir / "tmux.socket", 100, 20,
            "cd " + Dir.string() + " && env " + Environment + " WINEDEBUG=-all LC_ALL=C.UTF-8 " +
                "LD_PRELOAD=" + MODEM_SHIM_PATH + " " + Env("ZOV_WINE") + " " +
                Env("ZOV_WINE_ZOVFLASH") + " --station --port " + Env("ZOV_WINE_PORT") +
                " --log record.jsonl " + Options + "; echo ended-$?; sleep 120");
    }

    test::TTempDir Scratch;
    const fs::path Dir = Scratch.Root();
    std::unique_ptr<TChildProcess> Sim;
    nlohmann::json Report;
    std::string Dump;
};

TEST_F(ZovflashUnderWine, ProgramsTheEmbeddedImage) {
    StartSim({});
    auto Run = Flash({"--port", Env("ZOV_WINE_PORT"), "--trace"});
    EXPECT_EQ(Run->Wait(120s), 0) << Said(*Run);
    StopSim();
    EXPECT_NE(Run->Stdout().find("ZOV 100 zostało prawidłowo zaprogramowane!"), std::string::npos)
        << Run->Stdout();
    for (const char* Step : {"[1/6]", "[2/6]", "[3/6]", "[4/6]", "[5/6]", "[6/6]"}) {
        EXPECT_NE(Run->Stdout().find(Step), std::string::npos) << Step;
    }
    EXPECT_NE(Run->Stderr().find("TX:FF FF 00 80 7E"), std::string::npos);
    EXPECT_EQ(ReadIntelHex(Dump), test::DemoImageData());
    EXPECT_TRUE(Report["errors"].empty()) << Report["errors"].dump();
    EXPECT_TRUE(Report["final"].get<bool>());
}

TEST_F(ZovflashUnderWine, AnImageWithAPolishFileNameIsProgrammed) {
    const fs::path Image = Dir / fs::path(u8"obraz-źdźbło-żółć.zov");
    fs::copy_file(Env("ZOV_WINE_IMAGE"), Image);
    StartSim({});
    auto Run = Flash({"--port", Env("ZOV_WINE_PORT"), "--image", Image.string()});
    EXPECT_EQ(Run->Wait(120s), 0) << Said(*Run);
    StopSim();
    EXPECT_EQ(ReadIntelHex(Dump), test::DemoImageData());
}

TEST_F(ZovflashUnderWine, ZovimgPacksAndChecksUnderPolishFileNames) {
    const fs::path Hex = Dir / fs::path(u8"wsad-źródło.hex");
    const fs::path Packed = Dir / fs::path(u8"obraz-łódź.zov");
    fs::copy_file(DEMO_HEX_PATH, Hex);
    auto Pack = Windows("ZOV_WINE_ZOVIMG", {"pack", Hex.string(), "-o", Packed.string(),
                                            "--version", "205 PL", "--seed", "7"});
    EXPECT_EQ(Pack->Wait(60s), 0) << Pack->Stdout() << Pack->Stderr();
    ASSERT_TRUE(fs::exists(Packed));
    EXPECT_FALSE(fs::exists(Packed.string() + ".part"));
    auto Check = Windows("ZOV_WINE_ZOVIMG", {"check", Packed.string()});
    EXPECT_EQ(Check->Wait(60s), 0) << Check->Stdout() << Check->Stderr();
}

// The input rules through the Win32 file calls: each refusal says why, at once.
TEST_F(ZovflashUnderWine, ZovimgRefusesInputsThatAreNotRegularFilesOfABoundedSize) {
    const fs::path Sparse = Dir / "big.zov";
    std::ofstream(Sparse).close();
    fs::resize_file(Sparse, 4 * 1024 * 1024 + 1);  // one byte over the tools' input limit
    struct Refused {
        std::string Path;
        std::string Why;
    };
    const Refused Rows[] = {
        {(Dir / "none.zov").string(), "no such file"},
        {Dir.string(), "it is a directory"},
        {"NUL", "not a regular file"},
        {Sparse.string(), "larger than 4194304 bytes, which no firmware file reaches"},
    };
    for (const Refused& Row : Rows) {
        auto Check = Windows("ZOV_WINE_ZOVIMG", {"check", Row.Path});
        EXPECT_EQ(Check->Wait(60s), 1) << Row.Path << ": " << Check->Stderr();
        EXPECT_NE(Check->Stderr().find("cannot read " + Row.Path + ": " + Row.Why),
                  std::string::npos)
            << Check->Stderr();
    }
}

TEST_F(ZovflashUnderWine, AWrongDeviceExits5) {
    StartSim({"--version", "1.99"});
    auto Run = Flash({"--port", Env("ZOV_WINE_PORT"), "--yes"});
    EXPECT_EQ(Run->Wait(60s), 5) << Said(*Run);
    StopSim();
    EXPECT_NE(Run->Stderr().find("Ten program nie jest przeznaczony do tego urządzenia!"),
              std::string::npos)
        << Run->Stderr();
    EXPECT_TRUE(Report["erase_banks"].empty());
}

TEST_F(ZovflashUnderWine, APortThatDoesNotOpenExits4) {
    auto Run = Flash({"--port", "COM250"});
    EXPECT_EQ(Run->Wait(60s), 4) << Said(*Run);
    EXPECT_NE(Run->Stderr().find("Wybierz numer portu COM"), std::string::npos);
}

TEST_F(ZovflashUnderWine, TheMappedPortIsListed) {
    auto Run = Flash({"--list-ports"});
    EXPECT_EQ(Run->Wait(60s), 0) << Run->Stderr();
    // One name a line, ended the Windows way.
    EXPECT_TRUE(ListsPort(Run->Stdout(), Env("ZOV_WINE_PORT"))) << Run->Stdout();
}

// Whether a port is in use shows by opening it: one that opens is free. (Wine lets a
// second program open a port that another holds, so "in use" cannot be raised here.)
TEST_F(ZovflashUnderWine, APortThatOpensIsListedFree) {
    StartSim({});
    auto listed = Flash({"--list-ports"});
    EXPECT_EQ(listed->Wait(60s), 0) << Said(*listed);
    EXPECT_NE(listed->Stdout().find(Env("ZOV_WINE_PORT") + "  free\r\n"), std::string::npos)
        << Said(*listed);
    auto json = Flash({"--list-ports", "--json"});
    EXPECT_EQ(json->Wait(60s), 0) << Said(*json);
    EXPECT_NE(json->Stdout().find("{\"port\":\"" + Env("ZOV_WINE_PORT") + "\",\"in_use\":false,"),
              std::string::npos)
        << Said(*json);
    StopSim();
}

// A driver's entry of the wrong type in the serial device map hides none of the ports.
TEST_F(ZovflashUnderWine, AValueThatIsNoStringInTheDeviceMapIsNamedAndThePortsListed) {
    const std::string key = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
    const std::string value = "ZovTestNotAString";
    // The device map is volatile: it goes with the Wine server, which may end as soon as
    // its last program has. A program that only sleeps holds the server from the
    // entry's making to its removal, however slowly each of the others starts.
    auto hold = Windows("ZOV_WINE_HOLD", {});
    ASSERT_TRUE(hold->WaitForOutput("holding", 60s)) << Said(*hold);
    auto add = Wine({"reg", "add", key, "/v", value, "/t", "REG_DWORD", "/d", "7", "/f"});
    ASSERT_EQ(add->Wait(60s), 0) << Said(*add);
    auto run = Flash({"--list-ports"});
    const auto code = run->Wait(60s);
    auto remove = Wine({"reg", "delete", key, "/v", value, "/f"});
    EXPECT_EQ(remove->Wait(60s), 0) << Said(*remove);
    EXPECT_EQ(code, 0) << Said(*run);
    EXPECT_NE(run->Stderr().find("Invalid data type for '" + value + "'"), std::string::npos)
        << Said(*run);
    EXPECT_TRUE(ListsPort(run->Stdout(), Env("ZOV_WINE_PORT"))) << Said(*run);
}

// The help speaks of what a Windows user has: Ctrl+C, Ctrl+Break, the console, COM ports.
TEST_F(ZovflashUnderWine, HelpSpeaksWindowsWords) {
    auto run = Flash({"--help"});
    EXPECT_EQ(run->Wait(60s), 0) << Said(*run);
    const std::string help = run->Stdout();
    for (const char* word : {"Ctrl+C", "Ctrl+Break", "console window", "--port COM3"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word << Said(*run);
    }
    for (const char* word : {"SIGINT", "SIGTERM", "SIGPIPE", "/dev/tty"}) {
        EXPECT_EQ(help.find(word), std::string::npos) << word << Said(*run);
    }
    // Closing the console window interrupts a run, so nothing may say it outlives one; and
    // the port list promises no detail that Windows does not give it.
    EXPECT_NE(help.find("A closed output pipe does not stop a run"), std::string::npos) << help;
    EXPECT_EQ(help.find("console window does not"), std::string::npos) << help;
    EXPECT_EQ(help.find("by-id"), std::string::npos) << help;
    EXPECT_NE(help.find("whether the port is in use"), std::string::npos) << help;
}

// Polish letters whole on a console, which the tools write as UTF-16 (WriteConsoleW): Wine
// in a terminal gives its programs a console, as cmd.exe does. Both tools, stdout and stderr.
TEST_F(ZovflashUnderWine, PolishLettersAreWholeOnTheConsole) {
    fs::copy_file(Env("ZOV_WINE_IMAGE"), Dir / "zażółć.zov");
    const std::string wine = "env WINEDEBUG=-all LC_ALL=C.UTF-8 " + Env("ZOV_WINE") + " ";
    test::TTmuxSession terminal(Dir / "tmux.socket", 150, 20,
                                "cd " + Dir.string() + " && " + wine + Env("ZOV_WINE_ZOVIMG") +
                                    " check zażółć.zov; " + wine + Env("ZOV_WINE_ZOVFLASH") +
                                    " --port COM250 --image nieśćż.zov; echo ended-$?; " +
                                    "sleep 60");
    const std::string screen = terminal.WaitForScreen(
        [](const std::string& Screen) { return Screen.find("ended-") != std::string::npos; }, 120s);
    EXPECT_NE(screen.find("zażółć.zov: ok, version"), std::string::npos) << screen;
    EXPECT_NE(screen.find("zovflash: no image file nieśćż.zov"), std::string::npos) << screen;
}

// Redirected, the same texts are UTF-8 bytes as they stand: through a pipe and into a file.
TEST_F(ZovflashUnderWine, PolishLettersAreUtf8InAPipeAndAFile) {
    fs::copy_file(Env("ZOV_WINE_IMAGE"), Dir / "zażółć.zov");
    auto piped = Windows("ZOV_WINE_ZOVIMG", {"check", (Dir / "zażółć.zov").string()});
    EXPECT_EQ(piped->Wait(60s), 0) << Said(*piped);
    EXPECT_NE(piped->Stdout().find("zażółć.zov: ok, version"), std::string::npos) << Said(*piped);
    const fs::path file = Dir / "out.txt";
    TChildProcess redirected(
        {"/bin/sh", "-c",
         "cd '" + Dir.string() + "' && exec env WINEDEBUG=-all LC_ALL=C.UTF-8 '" + Env("ZOV_WINE") +
             "' '" + Env("ZOV_WINE_ZOVIMG") + "' check zażółć.zov > out.txt"});
    EXPECT_EQ(redirected.Wait(60s), 0) << Said(redirected);
    EXPECT_NE(ReadFile(file).find("zażółć.zov: ok, version"), std::string::npos) << ReadFile(file);
}

// Two runs at once through the Win32 backend: a silent device does not disturb the other.
TEST_F(ZovflashUnderWine, TwoDevicesAtOnceOneSilent) {
    ASSERT_FALSE(Env("ZOV_WINE_PORT_LINK2").empty()) << "no second port (scripts/test-windows.sh)";
    StartSim({});
    TChildProcess Silent({ZOVSIM_PATH, "--silent", "--link", Env("ZOV_WINE_PORT_LINK2")});
    ASSERT_TRUE(Silent.FirstLine(5s).has_value()) << Silent.Stderr();
    const std::string Good = Env("ZOV_WINE_PORT");
    const std::string Quiet = Env("ZOV_WINE_PORT2");
    auto Run = Flash({"--port", Good, "--port", Quiet, "--yes"});
    EXPECT_EQ(Run->Wait(120s), 1) << Said(*Run);
    StopSim();
    Silent.Signal(SIGTERM);
    EXPECT_TRUE(Silent.Wait(5s).has_value());
    EXPECT_EQ(ReadIntelHex(Dump), test::DemoImageData());
    const std::string Out = Run->Stdout();
    EXPECT_NE(Out.find(Good + ": result: programmed (exit 0)"), std::string::npos) << Out;
    EXPECT_NE(Out.find(Quiet + ": result: failed (exit 1) Nie wykryto urządzenia"),
              std::string::npos)
        << Out;
    EXPECT_NE(Out.find("Summary: 1 of 2 devices programmed; exit code 1"), std::string::npos)
        << Out;
}

TEST_F(ZovflashUnderWine, CtrlCInTheMiddleClosesThePortAndExits130) {
    StartSim({"--reply-delay", "60"});
    auto Run = Flash({"--port", Env("ZOV_WINE_PORT")});
    ASSERT_TRUE(Run->WaitForOutput("[5/6]", 60s)) << Said(*Run);
    Run->Signal(SIGINT);  // Wine turns it into the console's Ctrl+C
    EXPECT_EQ(Run->Wait(30s), 130) << Said(*Run);
    EXPECT_NE(Run->Stderr().find("interrupted"), std::string::npos);
    // The port was given back: a second run takes it and finishes the job.
    auto Again = Flash({"--port", Env("ZOV_WINE_PORT")});
    EXPECT_EQ(Again->Wait(120s), 0) << Said(*Again);
    StopSim();
    EXPECT_EQ(ReadIntelHex(Dump), test::DemoImageData());
}

// Ends when the screen shows Text, or after a generous bound.
auto Shows(const std::string& Text) {
    return [Text](const std::string& Screen) { return Screen.find(Text) != std::string::npos; };
}

// A station on one COM port: three boards in turn, each put on right after the station's
// third probe that found none (the quickest swap it follows, and an event rather than a
// clock); the first pulled mid-run where a case says so, its successor on at once. Each
// other board is programmed once. The table stays in place on the console (one line for
// the port, one for the totals); Ctrl+C ends the station with its session line.
struct TWineSwapCase {
    const char* Name;
    std::vector<std::string> Pull;  // the simulator's options that pull the first board
};

class ZovflashStationUnderWine : public ZovflashUnderWine,
                                 public ::testing::WithParamInterface<TWineSwapCase> {};

TEST_P(ZovflashStationUnderWine, ThreeBoardsInTurnAndCtrlCEndsIt) {
    std::vector<std::string> options = {"--boards", "3", "--swap-after-requests", "3",
                                        "--exit-after-final"};
    options.insert(options.end(), GetParam().Pull.begin(), GetParam().Pull.end());
    const int failed = GetParam().Pull.empty() ? 0 : 1;
    const int programmed = 3 - failed;
    StartSim(options);
    auto terminal = StationInTerminal("");
    // The simulator ends by itself after the third board's final command.
    EXPECT_TRUE(Sim->Wait(240s).has_value()) << Sim->Stderr() << terminal->Screen();
    const std::string counts =
        std::to_string(programmed) + " ok " + std::to_string(failed) + " fail";
    const std::string totals = "total: programmed " + std::to_string(programmed) + ", failed " +
                               std::to_string(failed) + ", yield " +
                               std::to_string(programmed * 100 / 3) + "%";
    const std::string done = terminal->WaitForScreen(Shows(totals), 60s);
    EXPECT_EQ(LinesWith(done, "COM7  " + counts), 1u) << done;
    EXPECT_EQ(LinesWith(done, "COM7"), 1u) << done;
    EXPECT_EQ(LinesWith(done, totals), 1u) << done;
    terminal->SendKeys("C-c");
    const std::string ended = terminal->WaitForScreen(Shows("ended-"), 60s);
    const int code = failed == 0 ? 0 : 1;
    EXPECT_NE(ended.find("Summary: programmed " + std::to_string(programmed) + ", failed " +
                         std::to_string(failed) + "; exit code " + std::to_string(code)),
              std::string::npos)
        << ended;
    EXPECT_NE(ended.find("ended-" + std::to_string(code)), std::string::npos) << ended;

    const auto lines = RecordLines(Dir / "record.jsonl");
    ASSERT_EQ(lines.size(), 4u) << ReadFile(Dir / "record.jsonl");
    for (int board = 1; board <= 3; ++board) {
        SCOPED_TRACE("board " + std::to_string(board));
        const nlohmann::json& line = lines[board - 1];
        EXPECT_EQ(line["port"], Env("ZOV_WINE_PORT"));
        EXPECT_EQ(line["device"], board);
        if (board <= failed) {
            // Records 1 to 5 were answered; the sixth never was.
            EXPECT_EQ(line["result"], "failed");
            EXPECT_EQ(line["message"], "Nie udało się zaprogramować urządzenia! (rekord 6 z 11)");
            continue;
        }
        EXPECT_EQ(line["result"], "programmed");
        EXPECT_EQ(line["record_sends"], 11);
        EXPECT_EQ(ReadIntelHex(ReadFile(Dir / ("memory-" + std::to_string(board) + ".hex"))),
                  test::DemoImageData());
    }
    EXPECT_TRUE(lines[3]["session"].get<bool>());
    EXPECT_EQ(lines[3]["programmed"], programmed);
    EXPECT_EQ(lines[3]["failed"], failed);
    EXPECT_EQ(lines[3]["exit_code"], code);
}

INSTANTIATE_TEST_SUITE_P(Swaps, ZovflashStationUnderWine,
                         ::testing::Values(TWineSwapCase{"EachAfterThreeUnansweredProbes", {}},
                                           TWineSwapCase{
                                               "FirstPulledAfterRecord5NextOnAtOnce",
                                               {"--pull-after-record", "5", "--pull-gap", "0"}}),
                         [](const ::testing::TestParamInfo<TWineSwapCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A board started by a line typed on the console: its Polish letters reach the record as
// typed, and a command after it through cmd /c gives back its own exit code. No colour
// with NO_COLOR.
TEST_F(ZovflashUnderWine, AStationBoardStartedByATypedLineAndACommandAfterIt) {
    StartSim({});
    auto terminal = StationInTerminal("--wait-start --after \"cmd /c exit 5\"", "NO_COLOR=1");
    const std::string waiting = terminal->WaitForScreen(Shows("waiting for the start"), 120s);
    ASSERT_NE(waiting.find("waiting for the start"), std::string::npos) << waiting;
    const std::string id = "płytka-ŁÓDŹ-1";
    terminal->SendKeys("-l '" + id + "'");
    terminal->SendKeys("Enter");
    const std::string done = terminal->WaitForScreen(Shows("1 ok 0 fail  #2"), 60s);
    EXPECT_NE(done.find("total: programmed 1, failed 0, yield 100%"), std::string::npos) << done;
    // The typed line's echo moved the table down by no line.
    EXPECT_EQ(LinesWith(done, "COM7"), 1u) << done;
    EXPECT_EQ(terminal->ColouredScreen().find("\x1b[4"), std::string::npos)
        << terminal->ColouredScreen();
    terminal->SendKeys("C-c");
    const std::string ended = terminal->WaitForScreen(Shows("ended-"), 60s);
    EXPECT_NE(ended.find("ended-0"), std::string::npos) << ended;
    StopSim();
    EXPECT_EQ(ReadIntelHex(Dump), test::DemoImageData());

    const auto lines = RecordLines(Dir / "record.jsonl");
    ASSERT_EQ(lines.size(), 2u) << ReadFile(Dir / "record.jsonl");
    EXPECT_EQ(lines[0]["result"], "programmed");
    EXPECT_EQ(lines[0]["board_id"], id);
    EXPECT_EQ(lines[0]["after_exit_code"], 5);
    EXPECT_TRUE(lines[1]["session"].get<bool>());
    EXPECT_EQ(lines[1]["programmed"], 1);
}

// Ctrl+C while a board's run goes on (its loader never answers, and is waited for without
// end): that board is on record as interrupted, and the station ends as failed. The state
// word is in colour, which Wine's console draws as the terminal's own codes.
TEST_F(ZovflashUnderWine, CtrlCDuringAStationRunRecordsTheBoardAsInterrupted) {
    StartSim({"--no-loader-answer"});
    auto terminal = StationInTerminal("--loader-timeout 0");
    const std::string running = terminal->WaitForScreen(Shows("[3/6]"), 120s);
    ASSERT_NE(running.find("[3/6]"), std::string::npos) << running;
    const std::string yellow = terminal->ColouredScreen();
    EXPECT_NE(yellow.find("\x1b[43m RUN    "), std::string::npos) << yellow;
    terminal->SendKeys("C-c");
    const std::string ended = terminal->WaitForScreen(Shows("ended-"), 60s);
    const std::string red = terminal->ColouredScreen();
    EXPECT_NE(red.find("\x1b[41m FAILED "), std::string::npos) << red;
    EXPECT_NE(ended.find("Summary: programmed 0, failed 1; exit code 1"), std::string::npos)
        << ended;
    EXPECT_NE(ended.find("ended-1"), std::string::npos) << ended;
    StopSim();
    const auto lines = RecordLines(Dir / "record.jsonl");
    ASSERT_EQ(lines.size(), 2u) << ReadFile(Dir / "record.jsonl");
    EXPECT_EQ(lines[0]["result"], "interrupted");
    EXPECT_EQ(lines[0]["exit_code"], 130);
    EXPECT_EQ(lines[0]["message"], "interrupted; the port is closed");
    EXPECT_EQ(lines[1]["failed"], 1);
    EXPECT_EQ(lines[1]["exit_code"], 1);
}

}  // namespace
}  // namespace zov
