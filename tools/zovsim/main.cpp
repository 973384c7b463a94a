// zovsim: plays a ZOV-100 on a pseudo-terminal until SIGINT/SIGTERM or, on request,
// shortly after the final command; then writes the memory dump and the report.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "app/run_outcome.h"
#include "common/option_checks.h"
#include "common/output_file.h"
#include "common/tool_conventions.h"
#include "image/intel_hex.h"
#include "zovsim/port_symlink.h"
#include "zovsim/sim_arguments.h"
#include "zovsim/simulator.h"

namespace {

using zov::kExitOk;
using zov::kExitUsage;
// Covers output paths refused up front as well as exceptions from the run; the footer below
// promises the value 1 for these.
constexpr int kExitRuntime = zov::kExitFailed;
// Long enough for the programmer to repeat the final command and see the answer again.
constexpr auto kLingerAfterFinal = std::chrono::milliseconds(200);

CLI::Validator Checked(const char* Name, bool (*Valid)(const std::string&)) {
    return CLI::Validator(
        [Name, Valid](std::string& Value) {
            return Valid(Value) ? std::string() : std::string("not a valid ") + Name + ": " + Value;
        },
        "");
}

// Runs the same reader that main dereferences after parsing, so text that passes here cannot come
// back empty there. The other checks below work the same way.
bool ValidVersion(const std::string& Text) {
    return zov::ParseSimVersion(Text).has_value();
}
bool ValidHex(const std::string& Text) {
    return zov::ParseSimHexBytes(Text).has_value();
}
// Narrows the pair to the two banks: 2:5 passes, while 3:1 is well formed but refused. A count of
// 0 is accepted and has no effect.
bool ValidBankCount(const std::string& Text) {
    const auto pair = zov::ParseSimPair(Text);
    return pair && (pair->first == 1 || pair->first == 2);
}
// Also serves INDEX:MS and INDEX:LATER, since it asks just for two numbers in the range of
// ParseSimPair and does not look at their meaning.
bool ValidIndexCount(const std::string& Text) {
    return zov::ParseSimPair(Text).has_value();
}
bool ValidLateCommand(const std::string& Text) {
    return zov::ParseSimLateCommand(Text).has_value();
}

// With several boards, board Board's file: its number before the extension
// (run.json -> run-2.json); standard output stays standard output.
std::string BoardPath(const std::string& Path, int Board, int Boards) {
    if (Boards == 1 || Path.empty() || Path == "-") {
        return Path;
    }
    const std::filesystem::path path(Path);
    std::filesystem::path numbered = path.parent_path() / path.stem();
    numbered += "-" + std::to_string(Board) + path.extension().string();
    return numbered.string();
}

// One set serves both the blocking and the waiting in main. The two must match, because
// sigtimedwait can only be relied on for signals that are blocked.
sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "zovsim - a ZOV-100 device on a pseudo-terminal.\n"
        "Prints the port's path as the first line of standard output, then plays the device\n"
        "(running firmware and loader, 64 KiB memory) until SIGINT or SIGTERM."};
    app.footer(
        "Examples:\n"
        "  zovsim --link /tmp/zov --report run.json --dump memory.hex --exit-after-final\n"
        "  zovsim --version 1.99 --withhold-erase 1:2 --corrupt-reply 3\n"
        "  zovsim --baud 9600 --latency 16\n"
        "  zovsim --link /tmp/zov --boards 3 --swap-gap 500 --dump board.hex --exit-after-final\n"
        "Exit codes: 0 ok, 1 runtime failure, 2 usage error.");

    std::string version = "2.05";
    int versionFlag = 0;
    bool loader = false;
    std::string link;
    std::string dumpPath;
    std::string reportPath;
    bool exitAfterFinal = false;
    bool silent = false;
    bool noLoaderAnswer = false;
    std::vector<std::string> withholdErase;
    std::vector<std::string> withholdRecord;
    int replyDelay = 0;
    std::vector<std::string> recordReplyDelay;
    std::string noise;
    std::vector<int> corruptReplies;
    std::optional<int> hangupAfterRecord;
    std::optional<int> resetAfterRecord;
    int baud = 0;
    int latency = 0;
    std::vector<std::string> answerLate;
    std::vector<std::string> releaseLate;
    std::vector<std::string> failErase;
    std::vector<std::string> loseAnswer;
    int boards = 1;
    int swapGap = 500;
    std::optional<int> pullAfterRecord;
    std::optional<int> pullGap;
    std::optional<int> swapAfterRequests;

    app.add_option("--version", version,
                   "Firmware version D.DD given in the version reply (default 2.05); "
                   "--version alone prints zovsim's own version. Example: --version 1.99")
        ->type_name("D.DD")
        ->check(Checked("version D.DD", ValidVersion));
    app.add_option("--version-flag", versionFlag,
                   "Byte 5 of the version reply, 0-255 (default 0). Example: --version-flag 1")
        ->type_name("N")
        ->transform(zov::WholeNumber(255));
    app.add_flag("--loader", loader,
                 "Start in the loader, as a device left there by a broken run. Example: --loader");
    app.add_option("--link", link,
                   "Also make a symbolic link to the port at PATH (removed on exit). "
                   "Example: --link /tmp/zov-port")
        ->type_name("PATH");
    app.add_option(
           "--dump", dumpPath,
           "On exit, write the bytes written by records as Intel HEX (- for standard output, "
           "after the port line; an existing FILE must be a regular file). "
           "Example: --dump memory.hex")
        ->type_name("FILE.hex");
    app.add_option("--report", reportPath,
                   "On exit, write what was received and sent as JSON (- for standard output). "
                   "Example: --report run.json")
        ->type_name("FILE.json");
    app.add_option("--baud", baud,
                   "Give the line this bit rate (8N1: ten bits a byte): each byte reaches the "
                   "device only after its time on the line, and the answers go out at the same "
                   "pace. The programmer's write still returns at once, as into an adapter's "
                   "buffer. 0 (default): bytes pass at once. Example: --baud 9600")
        ->type_name("BITS/S")
        ->transform(zov::WholeNumber(1000000));
    app.add_option("--latency", latency,
                   "Hand the answers to the port in lumps every MS milliseconds, as a USB "
                   "adapter does (16 ms on common ones). Example: --latency 16")
        ->type_name("MS")
        ->transform(zov::WholeNumber(1000));
    app.add_flag("--exit-after-final", exitAfterFinal,
                 "End by itself about 200 ms after the final command. Example: --exit-after-final");
    app.add_option("--boards", boards,
                   "Play N boards in turn on the one port (its node and --link stay): once a "
                   "board has received its final command and its answer is on the port, it is "
                   "taken off for --swap-gap milliseconds (or --swap-after-requests), then a "
                   "fresh board (running firmware, blank memory) answers. Each board's --dump "
                   "and --report file has its number "
                   "before the extension (memory.hex -> memory-1.hex). The last board stays on. "
                   "Example: --boards 3")
        ->type_name("N")
        ->transform(zov::WholeNumber(1000))
        ->check(CLI::Range(1, 1000).description(""));
    app.add_option("--swap-gap", swapGap,
                   "With --boards: how long no board is on between two boards, in milliseconds "
                   "(default 500). Example: --swap-gap 300")
        ->type_name("MS")
        ->transform(zov::WholeNumber(600000));
    app.add_option("--swap-after-requests", swapAfterRequests,
                   "With --boards: instead of --swap-gap, the next board comes on once N "
                   "version requests have come to the empty port unanswered (a fixture as "
                   "quick as the programmer's probes). Example: --swap-after-requests 3")
        ->type_name("N")
        ->transform(zov::WholeNumber(1000))
        ->check(CLI::Range(1, 1000).description(""));
    app.add_option("--pull-gap", pullGap,
                   "With --pull-after-record: how long no board is on after the pulled one, in "
                   "milliseconds (default: --swap-gap). Example: --pull-gap 0")
        ->type_name("MS")
        ->transform(zov::WholeNumber(600000));
    app.add_option("--pull-after-record", pullAfterRecord,
                   "Fault: take the first board off the line once N records have been "
                   "answered, in the middle of its run; with --boards the next board comes "
                   "--swap-gap milliseconds later (or --pull-gap). Example: --pull-after-record 5")
        ->type_name("N")
        ->transform(zov::WholeNumber(1000000))
        ->check(CLI::Range(1, 1000000).description(""));
    app.add_flag("--silent", silent, "Fault: answer nothing at all. Example: --silent");
    app.add_flag("--no-loader-answer", noLoaderAnswer,
                 "Fault: the loader never answers the probe. Example: --no-loader-answer");
    app.add_option("--withhold-erase", withholdErase,
                   "Fault: ignore the erase of BANK (1 or 2) N times, then answer; repeatable. "
                   "Example: --withhold-erase 1:2")
        ->type_name("BANK:N")
        ->check(Checked("BANK:N", ValidBankCount));
    app.add_option("--withhold-record", withholdRecord,
                   "Fault: ignore record INDEX (from 0, order of first reception) N times, then "
                   "answer; repeatable. Example: --withhold-record 3:1")
        ->type_name("INDEX:N")
        ->check(Checked("INDEX:N", ValidIndexCount));
    app.add_option("--reply-delay", replyDelay,
                   "Fault: send every answer MS milliseconds late. Example: --reply-delay 150")
        ->type_name("MS")
        ->transform(zov::WholeNumber(600000));
    app.add_option(
           "--delay-record", recordReplyDelay,
           "Fault: send the answers to record INDEX (from 0, order of first reception) MS "
           "milliseconds late, while the answers to other records go out as usual; repeatable. "
           "Example: --delay-record 92:150")
        ->type_name("INDEX:MS")
        ->check(Checked("INDEX:MS", ValidIndexCount));
    app.add_option("--answer-late", answerLate,
                   "Fault: answer each send of WHAT (probe, erase, start, end, or a record "
                   "INDEX from 0 in order of first reception) only when its next send arrives, so "
                   "that each answer carries the previous send's key; repeatable. "
                   "Example: --answer-late end")
        ->type_name("WHAT")
        ->check(Checked("probe, erase, start, end or a record index", ValidLateCommand));
    app.add_option("--release-late", releaseLate,
                   "Fault: the answer still held for record INDEX by --answer-late goes out when "
                   "record LATER's first send arrives; repeatable. Example: --release-late 3:5")
        ->type_name("INDEX:LATER")
        ->check(Checked("INDEX:LATER", ValidIndexCount));
    app.add_option("--fail-erase", failErase,
                   "Fault: answer the erase of BANK (1 or 2) N times with a failure (the bank code "
                   "followed by 04 instead of 03) and leave the bank as it was; repeatable. "
                   "Example: --fail-erase 1:1000")
        ->type_name("BANK:N")
        ->check(Checked("BANK:N", ValidBankCount));
    app.add_option("--lose-answer", loseAnswer,
                   "Fault: write record INDEX (from 0, order of first reception) but lose its "
                   "answer N times; repeatable. Example: --lose-answer 3:1")
        ->type_name("INDEX:N")
        ->check(Checked("INDEX:N", ValidIndexCount));
    app.add_option(
           "--noise", noise,
           "Fault: send these bytes just before the next answer. Example: --noise \"00 FF 13\"")
        ->type_name("HEX")
        ->check(Checked("hexadecimal byte list", ValidHex));
    app.add_option("--corrupt-reply", corruptReplies,
                   "Fault: flip the last byte of answer INDEX (from 0); repeatable. "
                   "Example: --corrupt-reply 2")
        ->type_name("INDEX")
        ->transform(zov::WholeNumber(1000000));
    app.add_option("--hangup-after-record", hangupAfterRecord,
                   "Fault: close the line for good after acknowledging N records. "
                   "Example: --hangup-after-record 5")
        ->type_name("N")
        ->transform(zov::WholeNumber(1000000))
        ->check(CLI::Range(1, 1000000).description(""));
    app.add_option("--reset-after-record", resetAfterRecord,
                   "Fault: fall back to the running firmware after acknowledging N records; memory "
                   "is kept. Example: --reset-after-record 5")
        ->type_name("N")
        ->transform(zov::WholeNumber(1000000))
        ->check(CLI::Range(1, 1000000).description(""));

    // --version with a value is the device's; alone, it asks for the program's, as with
    // every other tool.
    zov::ToolConventions(app, "zovsim", "-V");
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << zov::ToolVersion("zovsim") << std::endl;
        return kExitOk;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }

    zov::TSimOptions options;
    options.VersionDigits = *zov::ParseSimVersion(version);
    options.VersionFlag = static_cast<std::uint8_t>(versionFlag);
    options.StartInLoader = loader;
    options.Silent = silent;
    options.NoLoaderAnswer = noLoaderAnswer;
    for (const std::string& text : withholdErase) {
        const auto [bank, times] = *zov::ParseSimPair(text);
        options.WithholdErase[bank] += times;
    }
    for (const std::string& text : withholdRecord) {
        const auto [index, times] = *zov::ParseSimPair(text);
        options.WithholdRecord[index] += times;
    }
    options.ReplyDelay = std::chrono::milliseconds(replyDelay);
    for (const std::string& text : recordReplyDelay) {
        const auto [index, milliseconds] = *zov::ParseSimPair(text);
        options.RecordReplyDelay[index] = std::chrono::milliseconds(milliseconds);
    }
    for (const std::string& text : answerLate) {
        const std::vector<zov::TSimCommandId> ids = *zov::ParseSimLateCommand(text);
        options.AnswerLate.insert(ids.begin(), ids.end());
    }
    for (const std::string& text : releaseLate) {
        const auto [index, later] = *zov::ParseSimPair(text);
        options.ReleaseLateOn[index] = later;
    }
    for (const std::string& text : failErase) {
        const auto [bank, times] = *zov::ParseSimPair(text);
        options.FailErase[bank] += times;
    }
    for (const std::string& text : loseAnswer) {
        const auto [index, times] = *zov::ParseSimPair(text);
        options.LoseRecordAnswer[index] += times;
    }
    options.Baud = baud;
    options.Latency = std::chrono::milliseconds(latency);
    if (!noise.empty()) {
        options.Noise = *zov::ParseSimHexBytes(noise);
    }
    options.CorruptReplies.insert(corruptReplies.begin(), corruptReplies.end());
    options.HangupAfterRecord = hangupAfterRecord;
    options.ResetAfterRecord = resetAfterRecord;

    for (const std::string* path : {&dumpPath, &reportPath}) {
        if (path->empty()) {
            continue;
        }
        if (const auto problem = zov::OutputFileProblem(*path)) {
            std::cerr << "zovsim: cannot write " << *path << ": " << *problem << "\n";
            return kExitRuntime;
        }
    }

    // Only the main thread takes the end signals; the device thread inherits the mask.
    const sigset_t endSignals = EndSignals();
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    try {
        zov::TSimulator simulator(options);
        std::unique_ptr<zov::TPortSymlink> portLink;
        if (!link.empty()) {
            portLink = std::make_unique<zov::TPortSymlink>(link, simulator.PortPath());
        }
        std::cout << simulator.PortPath() << std::endl;
        simulator.Start();

        using TClock = std::chrono::steady_clock;
        int board = 1;
        bool pulled = false;
        // The next board comes on at putOnAt while comingOn, or once the empty port has
        // had putOnAfterRequests version requests.
        bool comingOn = false;
        TClock::time_point putOnAt{};
        std::optional<int> putOnAfterRequests;
        // Written as each board leaves, and for the board on the line at the end.
        const auto writeOut = [&] {
            const zov::TSimReport report = simulator.Report();
            const std::string dump = BoardPath(dumpPath, board, boards);
            const std::string json = BoardPath(reportPath, board, boards);
            if (!dump.empty()) {
                zov::WriteOutputFile(dump, zov::WriteIntelHex(simulator.WrittenRuns()), std::cout);
            }
            if (!json.empty()) {
                zov::WriteOutputFile(json, zov::SimReportJson(report), std::cout);
            }
            std::cerr << "zovsim: " << (boards > 1 ? "board " + std::to_string(board) + ": " : "")
                      << report.Records.size() << " records, " << report.Errors.size()
                      << " protocol errors" << (report.Final ? ", final command received" : "")
                      << (pulled ? ", pulled" : "") << "\n";
        };
        // A short tick with several boards, so that the gap between them is kept closely.
        const long tickNs = boards > 1 || pullAfterRecord ? 5'000'000 : 50'000'000;
        std::optional<TClock::time_point> leaveAt;
        for (;;) {
            const timespec tick{0, tickNs};
            if (sigtimedwait(&endSignals, nullptr, &tick) > 0) {
                break;
            }
            const auto now = TClock::now();
            const bool putOnNow = putOnAfterRequests
                                      ? simulator.RequestsWhilePulled() >= *putOnAfterRequests
                                      : now >= putOnAt;
            if (comingOn && putOnNow) {
                comingOn = false;
                pulled = false;
                ++board;
                simulator.PutOnFresh();
                continue;
            }
            if (pulled) {
                continue;
            }
            // Looked at in place: a long run's report is not copied at every tick.
            const bool final = simulator.WaitFinal(std::chrono::milliseconds(0));
            const bool pullNow =
                board == 1 && pullAfterRecord && !final &&
                simulator.WaitReport(
                    [&](const zov::TSimReport& Report) {
                        return static_cast<int>(Report.Records.size()) >= *pullAfterRecord;
                    },
                    std::chrono::milliseconds(0));
            const bool runEnded = final && board < boards;
            if ((pullNow || runEnded) && simulator.AllAnswersWritten()) {
                simulator.Pull();
                pulled = true;
                writeOut();
                if (board < boards) {
                    comingOn = true;
                    putOnAfterRequests = pullNow ? std::nullopt : swapAfterRequests;
                    putOnAt = now + std::chrono::milliseconds(pullNow ? pullGap.value_or(swapGap)
                                                                      : swapGap);
                }
                continue;
            }
            if (exitAfterFinal && !leaveAt && board == boards && final) {
                leaveAt = now + kLingerAfterFinal;
            }
            if (leaveAt && now >= *leaveAt) {
                break;
            }
        }
        simulator.Stop();
        if (!pulled) {
            writeOut();
        }
    } catch (const std::exception& error) {
        std::cerr << "zovsim: " << error.what() << "\n";
        return kExitRuntime;
    }
    return kExitOk;
}
