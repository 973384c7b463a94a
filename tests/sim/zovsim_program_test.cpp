// Runs the built zovsim program the way scripts and end-to-end tests do.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "image/intel_hex.h"
#include "support/child_process.h"
#include "support/file_text.h"
#include "support/sim_frames.h"
#include "support/sim_host.h"
#include "support/temp_dir.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An upper bound for each wait on the program. Waits end as soon as the awaited thing happens, so
// a generous value costs time just in failing tests.
constexpr auto kWait = 5000ms;

// The zovsim program, started with Arguments.
TChildProcess Zovsim(std::vector<std::string> Arguments) {
    // The program's path goes in front of the options, as the child process takes it as the first
    // element of its command line.
    Arguments.insert(Arguments.begin(), ZOVSIM_PROGRAM);
    return TChildProcess(Arguments);
}

// The first line of standard output, read with a bounded wait.
std::string FirstLine(TChildProcess& Program) {
    // An empty string stands for no line within the wait, so callers that need the port check for
    // it or fail when they open it.
    return Program.FirstLine(kWait).value_or("");
}

class ZovsimProgram : public ::testing::Test {
  protected:
    std::string PathOf(const std::string& Name) const { return FFolder.Path(Name); }

    // A short programming run: one record of 256 bytes and one of 3.
    static void Program(TSimHost& Host) {
        const std::vector<TSimExchange> exchanges = {SimProbe(0x1001),
                                                     SimErase(0x1002, 1),
                                                     SimErase(0x1003, 2),
                                                     SimWriteStart(0x1004),
                                                     SimRecord(0x1005, 0x0000, TBytes(256, 0xA5)),
                                                     SimRecord(0x1006, 0x9000, {1, 2, 3}),
                                                     SimEnd(0x1007),
                                                     SimFinal()};
        ASSERT_TRUE(Host.Send(SimVersionRequest()));
        EXPECT_EQ(Host.Read(10, kWait), SimVersionReply({2, 0, 5}, 0));
        ASSERT_TRUE(Host.Send(SimLoaderEntry()));
        for (const TSimExchange& exchange : exchanges) {
            ASSERT_TRUE(Host.Send(exchange.Request));
            EXPECT_EQ(Host.Read(exchange.Answer.size(), kWait), exchange.Answer);
        }
    }

    // GoogleTest builds a new fixture for each test, so no test finds the files or links of
    // another.
    TTempDir FFolder;
};

TEST_F(ZovsimProgram, PlaysTheDeviceUntilSigtermAndWritesItsOutputs) {
    const std::string report = PathOf("run.json");
    const std::string dump = PathOf("memory.hex");
    const std::string link = PathOf("port");
    TChildProcess program = Zovsim({"--report", report, "--dump", dump, "--link", link});
    // The program prints the path of its port first, and reading it also shows that the device is
    // up.
    const std::string port = FirstLine(program);
    ASSERT_FALSE(port.empty());
    EXPECT_EQ(fs::read_symlink(link).string(), port);
    {
        // Opened through the link instead of the printed path, so the link is proven usable. The
        // inner block closes the host before the program is told to stop.
        TSimHost host(link);
        Program(host);
    }
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(kWait), 0);
    // symlink_status looks at the link itself. Plain exists(link) would follow it and report false
    // for a link left behind with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

    const THexImage written = ReadIntelHex(test::ReadFile(dump));
    // The dump holds just the written runs: erased memory between and after the two records is
    // left out.
    EXPECT_EQ(written, (THexImage{{0x0000, TBytes(256, 0xA5)}, {0x9000, {1, 2, 3}}}));

    const auto json = nlohmann::json::parse(test::ReadFile(report));
    EXPECT_EQ(json["errors"], nlohmann::json::array());
    EXPECT_EQ(json["erase_banks"], nlohmann::json({1, 2}));
    EXPECT_EQ(json["write_start"], true);
    EXPECT_EQ(json["write_end"], true);
    EXPECT_EQ(json["final"], true);
    EXPECT_EQ(json["version_requests"], 1);
    EXPECT_EQ(json["probes"], 1);
    ASSERT_EQ(json["records"].size(), 2u);
    EXPECT_EQ(
        json["records"][0],
        nlohmann::json(
            {{"index", 0}, {"key", 0x1005}, {"address", 0}, {"length", 256}, {"times_sent", 1}}));
    EXPECT_EQ(json["records"][1]["address"], 0x9000);
    const auto& frames = json["frames"];
    // Ten requests come in: version, loader entry and the eight exchanges. Nine answers go out, as
    // the loader entry has none, which makes 19 frames with indexes 0 to 18.
    ASSERT_EQ(frames.size(), 19u);
    EXPECT_EQ(frames[0], nlohmann::json({{"dir", "rx"},
                                         {"kind", "version_request"},
                                         {"t_ms", 0.0},
                                         {"hex", "FF FF 00 80 7E"}}));
    // Receive times never run backwards.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i]["t_ms"].get<double>(), frames[i - 1]["t_ms"].get<double>()) << i;
    }
    EXPECT_EQ(frames[1]["kind"], "version_reply");
    EXPECT_EQ(frames[1]["dir"], "tx");
    EXPECT_EQ(frames[2]["kind"], "loader_entry");
    EXPECT_EQ(frames[18]["kind"], "answer");
}

TEST_F(ZovsimProgram, EndsByItselfAfterTheFinalCommand) {
    const std::string report = PathOf("run.json");
    TChildProcess program = Zovsim({"--exit-after-final", "--report", report});
    TSimHost host(FirstLine(program));
    Program(host);
    // No signal is sent here and the host still has the port open; the final command alone has to
    // end the program.
    ASSERT_EQ(program.Wait(kWait), 0);
    EXPECT_EQ(nlohmann::json::parse(test::ReadFile(report))["final"], true);
}

TEST_F(ZovsimProgram, SigintIsACleanEndToo) {
    const std::string report = PathOf("run.json");
    TChildProcess program = Zovsim({"--report", report});
    // The port line is awaited before the signal, because a SIGINT that arrives before the program
    // handles it would kill it and give no exit code 0.
    ASSERT_FALSE(FirstLine(program).empty());
    program.Signal(SIGINT);
    ASSERT_EQ(program.Wait(kWait), 0);
    // Nothing was sent, yet the report is written, with an empty array rather than a missing key.
    EXPECT_EQ(nlohmann::json::parse(test::ReadFile(report))["frames"], nlohmann::json::array());
}

struct TUsageCase {
    std::vector<std::string> Arguments;
    // 0 for success, 2 for a command line that is refused and 1 for a valid one whose files or
    // links cannot be used.
    int ExitCode;
};

void PrintTo(const TUsageCase& Row, std::ostream* Out) {
    for (const std::string& argument : Row.Arguments) {
        *Out << argument << ' ';
    }
    *Out << "-> " << Row.ExitCode;
}

// ZovsimProgram is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ZovsimUsage : public ZovsimProgram, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(ZovsimUsage, ExitCode) {
    TChildProcess program = Zovsim(GetParam().Arguments);
    EXPECT_EQ(program.Wait(kWait), GetParam().ExitCode);
}

// Most rows are a value just outside what is accepted, such as 256 for a flag that must fit a
// byte, or a pair with a part missing. The last row is well formed but names a folder that does
// not exist, hence 1 instead of 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZovsimUsage,
    ::testing::Values(
        TUsageCase{{"--help"}, 0}, TUsageCase{{"--version", "2.5"}, 2},
        TUsageCase{{"--version-flag", "256"}, 2}, TUsageCase{{"--withhold-erase", "3:1"}, 2},
        TUsageCase{{"--withhold-record", "1"}, 2}, TUsageCase{{"--noise", "XYZ"}, 2},
        TUsageCase{{"--hangup-after-record", "0"}, 2}, TUsageCase{{"--baud", "-1"}, 2},
        TUsageCase{{"--latency", "1001"}, 2}, TUsageCase{{"--answer-late", "final"}, 2},
        TUsageCase{{"--release-late", "1"}, 2}, TUsageCase{{"--fail-erase", "3:1"}, 2},
        TUsageCase{{"--lose-answer", "x:1"}, 2}, TUsageCase{{"--no-such-option"}, 2},
        TUsageCase{{"--report", "/nonexistent-folder/run.json"}, 1}));

TEST_F(ZovsimProgram, HelpDocumentsEveryOptionWithAnExample) {
    TChildProcess program = Zovsim({"--help"});
    EXPECT_EQ(program.Wait(kWait), 0);
    const std::string help = program.Stdout();
    // The list is kept by hand: an option added to the program is checked here once its name is
    // added too.
    for (const char* option : {"--version",
                               "--version-flag",
                               "--loader",
                               "--link",
                               "--dump",
                               "--report",
                               "--exit-after-final",
                               "--silent",
                               "--no-loader-answer",
                               "--withhold-erase",
                               "--withhold-record",
                               "--reply-delay",
                               "--delay-record",
                               "--noise",
                               "--corrupt-reply",
                               "--hangup-after-record",
                               "--reset-after-record",
                               "--baud",
                               "--latency",
                               "--answer-late",
                               "--release-late",
                               "--fail-erase",
                               "--lose-answer"}) {
        // The example must follow "Example: " directly and start with the option itself, so the
        // wording and spacing of the help text are part of the check.
        EXPECT_NE(help.find(std::string("Example: ") + option), std::string::npos) << option;
    }
}

TEST_F(ZovsimProgram, ReplacesALinkLeftByAnEarlierRun) {
    const std::string link = PathOf("port");
    // A link to nowhere, as a killed run would leave it. The program has to replace it, and remove
    // its own link at the end.
    fs::create_symlink("/dev/pts/nonexistent", link);
    TChildProcess program = Zovsim({"--link", link});
    const std::string port = FirstLine(program);
    EXPECT_EQ(fs::read_symlink(link).string(), port);
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(kWait), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// Each option reaches the device: one write of requests, the answers the option calls for.
struct TOptionCase {
    const char* Name;
    std::vector<std::string> Arguments;
    // Sent in a single write, so the device has to split it into frames itself.
    TBytes Requests;
    // All the bytes expected back, in order; their number also sets how much the test reads.
    // Requests that must stay unanswered are simply absent here.
    TBytes Answers;
};

void PrintTo(const TOptionCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

TBytes Join(std::initializer_list<TBytes> Parts) {
    TBytes joined;
    for (const TBytes& part : Parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// Takes a copy and inverts its last byte, which is what the device does to a corrupted reply.
// Bytes must not be empty, as back() needs an element.
TBytes Flipped(TBytes Bytes) {
    Bytes.back() ^= 0xFF;
    return Bytes;
}

// These constants must stay above kOptionCases. Objects in one source file are initialized from
// top to bottom, and the table copies their bytes while it is being built.
const TSimExchange kStart = SimWriteStart(0x0777);
const TSimExchange kRecord = SimRecord(0x0778, 0x0100, {1, 2, 3});
// Starts at 0x0103, right behind the three bytes that kRecord puts at 0x0100.
const TSimExchange kNextRecord = SimRecord(0x0779, 0x0103, {4});

// Bank 2's erase answered with a failure, by tests/sim/answer_frames.py "erase 0106 02 04".
const TBytes kFailedErase2 = {0xEE, 0xEE, 0x00, 0x01, 0x06, 0xF8, 0x3C};

// Where an answer is held back, the keys tell which request was answered: WithholdErase sends
// 0x0104 and 0x0105 and expects the answer to 0x0105. Records are numbered from 0, so "0:1"
// concerns the first one. WithholdRecord and LoseAnswer look alike from the host, with two copies
// of the record and one answer. The 50 ms delays stay far below kWait.
const TOptionCase kOptionCases[] = {
    {"Version",
     {"--version", "1.99", "--version-flag", "3"},
     SimVersionRequest(),
     SimVersionReply({1, 9, 9}, 3)},
    {"Loader", {"--loader"}, SimProbe(0x0101).Request, SimProbe(0x0101).Answer},
    {"CorruptReply",
     {"--corrupt-reply", "0"},
     SimVersionRequest(),
     Flipped(SimVersionReply({2, 0, 5}, 0))},
    {"Noise",
     {"--noise", "01 02"},
     SimVersionRequest(),
     Join({{0x01, 0x02}, SimVersionReply({2, 0, 5}, 0)})},
    {"ReplyDelay", {"--reply-delay", "50"}, SimVersionRequest(), SimVersionReply({2, 0, 5}, 0)},
    {"NoLoaderAnswer",
     {"--loader", "--no-loader-answer"},
     Join({SimProbe(0x0102).Request, SimErase(0x0103, 1).Request}),
     SimErase(0x0103, 1).Answer},
    {"WithholdErase",
     {"--loader", "--withhold-erase", "1:1"},
     Join({SimErase(0x0104, 1).Request, SimErase(0x0105, 1).Request}),
     SimErase(0x0105, 1).Answer},
    {"WithholdRecord",
     {"--loader", "--withhold-record", "0:1"},
     Join({kStart.Request, kRecord.Request, kRecord.Request}),
     Join({kStart.Answer, kRecord.Answer})},
    {"DelayRecord",
     {"--loader", "--delay-record", "0:50"},
     Join({kStart.Request, kRecord.Request}),
     Join({kStart.Answer, kRecord.Answer})},
    {"Line",
     {"--baud", "9600", "--latency", "16"},
     SimVersionRequest(),
     SimVersionReply({2, 0, 5}, 0)},
    {"AnswerLate",
     {"--loader", "--answer-late", "end"},
     Join({SimEnd(0x0201).Request, SimEnd(0x0202).Request}),
     SimEnd(0x0201).Answer},
    {"ReleaseLate",
     {"--loader", "--answer-late", "0", "--release-late", "0:1"},
     Join({kStart.Request, kRecord.Request, kNextRecord.Request}),
     Join({kStart.Answer, kRecord.Answer, kNextRecord.Answer})},
    {"FailErase", {"--loader", "--fail-erase", "2:1"}, SimErase(0x0106, 2).Request, kFailedErase2},
    {"LoseAnswer",
     {"--loader", "--lose-answer", "0:1"},
     Join({kStart.Request, kRecord.Request, kRecord.Request}),
     Join({kStart.Answer, kRecord.Answer})},
    {"ResetAfterRecord",
     {"--loader", "--reset-after-record", "1"},
     Join({kStart.Request, kRecord.Request, SimVersionRequest()}),
     Join({kStart.Answer, kRecord.Answer, SimVersionReply({2, 0, 5}, 0)})},
};

class ZovsimOption : public ZovsimProgram, public ::testing::WithParamInterface<TOptionCase> {};

TEST_P(ZovsimOption, ShowsItsEffectOnTheLine) {
    TChildProcess program = Zovsim(GetParam().Arguments);
    // If no port line came in time the path is empty, and the host has nothing to open.
    TSimHost host(FirstLine(program));
    ASSERT_TRUE(host.Send(GetParam().Requests));
    // Reads as many bytes as the row expects, so an answer that should have been withheld shifts
    // the rest and fails the comparison.
    EXPECT_EQ(host.Read(GetParam().Answers.size(), kWait), GetParam().Answers);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kWait), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZovsimOption, ::testing::ValuesIn(kOptionCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ZovsimProgram, RefusesToReplaceAFileWithItsLink) {
    const std::string file = PathOf("precious.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(file) << "keep me";
    TChildProcess program = Zovsim({"--link", file});
    EXPECT_EQ(program.Wait(kWait), 1);
    EXPECT_EQ(test::ReadFile(file), "keep me");
}

// The outputs are checked before the device starts: a FIFO (or a device node) named as
// the dump would otherwise be replaced by a regular file at the end of a session.
TEST_F(ZovsimProgram, RefusesADumpTargetThatIsNotARegularFile) {
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TChildProcess program = Zovsim({"--dump", fifo});
    EXPECT_EQ(program.Wait(kWait), 1);
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Counts the entries of the folder: the FIFO must be the single one, with no partial or
    // temporary output left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder.Root()), fs::directory_iterator()), 1);
}

TEST_F(ZovsimProgram, ReportToStandardOutputFollowsThePortLine) {
    TChildProcess program = Zovsim({"--report", "-"});
    ASSERT_FALSE(FirstLine(program).empty());
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kWait), 0);
    const std::string out = program.Stdout();
    // Standard output holds the port line and then the report, so the JSON starts after the first
    // newline. Anything else printed there would break the parse.
    const auto report = nlohmann::json::parse(out.substr(out.find('\n') + 1));
    EXPECT_TRUE(report["records"].empty());
    EXPECT_FALSE(report["final"].get<bool>());
}

}  // namespace
}  // namespace zov::test
