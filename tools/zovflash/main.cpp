// zovflash: the programming run from the command line.
#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string_view>

#include "after_board.h"
#include "app/clock.h"
#include "app/port_details_text.h"
#include "app/program_arguments.h"
#include "app/startup.h"
#include "bench/port_group.h"
#include "bench/run_bounds.h"
#include "bench/run_timer.h"
#include "bench/station.h"
#include "common/append_file.h"
#include "common/console_output.h"
#include "common/input_file.h"
#include "common/option_checks.h"
#include "common/sha256.h"
#include "common/tool_conventions.h"
#include "console_answers.h"
#include "console_system.h"
#include "console_view.h"
#include "host_name.h"
#include "image/firmware.h"
#include "json_view.h"
#include "port_group_view.h"
#include "resources/default_image.h"
#include "run_log.h"
#include "run_signals.h"
#include "serial/port_details.h"
#include "station_options.h"
#include "station_session.h"
#include "text/control_escape.h"

namespace {

using zov::kExitUsage;

// Goes to standard error so that what the image loader says cannot land between the JSON lines on
// standard output.
class TStderrMessages final : public zov::TImageMessages {
  public:
    void ShowMessage(const std::string& Text) override { std::cerr << Text << std::endl; }
};

// The log window's lines, on standard error in call order.
class TStderrLog final : public zov::TLog {
  public:
    explicit TStderrLog(bool Enabled) : FEnabled(Enabled) {}
    void LogLine(const std::string& Line) override {
        if (!FEnabled) {
            return;
        }
        // Runs on several ports share this log; the lock keeps each line whole, and the flush
        // makes it visible at once. FEnabled is const and is therefore read without the lock.
        std::lock_guard lock(FLock);
        std::cerr << Line << '\n' << std::flush;
    }
    // Lets a caller find out beforehand that LogLine would drop its text.
    bool Wanted() const override { return FEnabled; }

  private:
    const bool FEnabled;
    std::mutex FLock;
};

// Prints one line per port, as text or as a JSON object. Problems with single entries go to
// standard error and do not change the exit code, which main returns as 0.
void ListPorts(bool Json) {
    std::vector<std::string> unreadable;
    const std::vector<zov::TPortDetails> ports = zov::ListSerialPortDetails({}, &unreadable);
    // An entry of the system's map that is no port name hides none of the others.
    for (const std::string& problem : unreadable) {
        std::cerr << "zovflash: " << problem << std::endl;
    }
    for (const zov::TPortDetails& port : ports) {
        if (!Json) {
            std::cout << zov::PortDetailsLine(port) << '\n';
            continue;
        }
        nlohmann::ordered_json object;
        object["port"] = port.Name;
        // null: the system cannot tell.
        object["in_use"] = nullptr;
        object["held_by"] = nullptr;
        if (port.InUse) {
            object["in_use"] = *port.InUse;
        }
        // A known list of holders overrides InUse. An empty list gives in_use false and held_by
        // [], one holder gives in_use true and an array of one; no list at all leaves held_by null
        // and in_use as set above.
        if (port.HeldBy) {
            object["in_use"] = !port.HeldBy->empty();
            object["held_by"] = nlohmann::ordered_json::array();
            for (const zov::TPortUser& user : *port.HeldBy) {
                object["held_by"].push_back({{"pid", user.Pid}, {"program", user.Name}});
            }
        }
        // An unknown detail is written as null, not left out, so every port's object has the same
        // keys.
        const auto optional = [&object](const char* Key, const std::string& Value) {
            object[Key] = Value.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(Value);
        };
        optional("vendor_id", port.VendorId);
        optional("product_id", port.ProductId);
        optional("name", port.FriendlyName);
        optional("manufacturer", port.Manufacturer);
        optional("product", port.Product);
        optional("serial", port.SerialNumber);
        optional("by_id", port.ById);
        // Device texts need not be valid UTF-8; without the replace handler dump would throw on
        // such a byte and end the listing.
        std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    }
}

// The help's head, in this system's words.
std::string Description(const zov::TSystemWords& Words) {
    // Only the words that differ between systems come from Words; the rest is fixed. The exit
    // codes told here are a promise to scripts, so a change to the codes main returns has to be
    // made in this text too.
    const std::string port = Words.Port;
    std::string text =
        "zovflash: programs ZOV-100 devices over serial lines, several at once.\n\n"
        "Exit codes: 0 programmed (every device); 1 a run failed; 2 usage error (or a\n"
        "--log FILE that cannot be written); 3 image refused; 4 a port would not open;\n"
        "5 wrong device (version below 2.00); 6 declined at a version question;\n"
        "7 a record line (--log) could not be written (a station then takes no more boards);\n"
        "130 interrupted (";
    text += Words.Interrupt;
    text +=
        "; every port is closed).\n"
        "A run that outlasts --loader-timeout or --timeout is stopped (the port is\n"
        "closed) and ends with exit code 1.\n";
    text += Words.LostOutput;
    text +=
        " does not stop a run: its output is dropped and the exit code still tells how the\n"
        "run ended.\n"
        "With several ports the code is the first of 130, 1, 5, 4, 6 that any run ended\n"
        "with, and 0 only if every device was programmed.\n\n"
        "Station (--station): on every port, device after device until ";
    text += Words.Interrupt;
    text +=
        ".\n"
        "Set all of a board's switches to OFF before connecting it (the wizard's step 1 is\n"
        "the operator's job). The station programs a device as soon as it answers, then\n"
        "waits until it has been taken away. Version questions are answered by --yes or\n"
        "--no, else No; the terminal is never asked. Exit code 0 when every device was\n"
        "programmed, else 1; 7 when a record line could not be written.\n\n";
    text += "Examples:\n";
    text += "  zovflash --port " + port + " --image firmware.zov --yes\n";
    text += "  zovflash --port " + port + " --port " + Words.OtherPort + " --yes --json\n";
    text += "  zovflash --station --port A --port B --log bench.jsonl --yes";
    return text;
}

// What every line of --log says of this process and its image.
// Sha256: of the bytes that were loaded.
zov::TRunLogContext LogContext(const std::string& ImagePath, const std::string& VersionText,
                               std::int32_t Records, const std::string& Sha256) {
    // Gathered once per process and the same for every device run; what differs between runs is
    // not part of it.
    zov::TRunLogContext context;
    context.Host = zov::HostName();
    context.Program = std::string("zovflash ") + ZOVFLASH_VERSION;
    context.ImageVersion = VersionText;
    context.ImageRecords = Records;
    context.ImageSha256 = Sha256;
    // With the embedded image there is no path to give, and ImagePath stays as constructed.
    if (!ImagePath.empty()) {
        std::error_code error;
        // The error_code overload does not throw; if the working directory cannot be found, the
        // path is recorded as it was typed. A relative fw.zov given in /srv becomes /srv/fw.zov.
        const std::filesystem::path absolute = std::filesystem::absolute(ImagePath, error);
        context.ImagePath = error ? ImagePath : absolute.string();
    }
    return context;
}

// Handed to the run log as a function, so the ports are listed when the log asks, not at start-up.
// Each call makes a new listing.
zov::TLogPort LogPort(const std::string& Port) {
    zov::TPortSources sources;
    // Who holds the port is no part of the record, and costs a walk through /proc.
    sources.Users = [](const std::string&) { return std::vector<zov::TPortUser>(); };
    // Nor is it worth opening the other ports for (Windows), while a run holds its own.
    sources.TryOpen = false;
    return zov::LogPortOf(Port, zov::ListSerialPortDetails(sources));
}

}  // namespace

// Works in stages that each end the process on failure: options, port names, image, image lock,
// record file, then the chain of event receivers, and only then the runs. Everything that can be
// refused beforehand is settled before a port opens, so a usage error or a bad image leaves the
// devices untouched. The objects declared along the way are used by the runs through references
// and pointers, so they have to live in this scope until the runs have ended.
int main(int argc, char** argv) {
    zov::KeepRunningWithoutOutput();
    const zov::TConsoleOutput console;
    const zov::TSystemWords words = zov::SystemWords();
    const std::string port = words.Port;
    CLI::App app{Description(words), "zovflash"};
    // A path such as /tmp/x.zov is an argument, not a Windows-style option.
    app.allow_windows_style_options(false);
    // The options below bind to these variables by reference, and parse fills them in. A variable
    // whose option is not given keeps the value set here, which is how the code further down
    // recognises an absent option.
    std::vector<std::string> ports;
    std::string portsFrom;
    std::string imagePath;
    bool yes = false;
    bool no = false;
    bool trace = false;
    bool listPorts = false;
    bool json = false;
    bool station = false;
    std::string logPath;
    zov::TStationOptions stationOptions;
    zov::TImageLock imageLock;
    zov::ToolConventions(app, "zovflash");
    app.add_option("-p,--port", ports,
                   "serial port to program through, e.g. " + port +
                       "; repeat it to program several devices at once")
        ->option_text("PORT ...")
        // One name per --port: a stray word after it is an error, not another port.
        ->allow_extra_args(false)
        ->check(zov::NonEmpty("a port name"));
    app.add_option("--ports-from", portsFrom,
                   "file naming the ports, one per line ('#' starts a comment line)")
        ->option_text("FILE")
        ->check(zov::NonEmpty("a file name"));
    // Leaving --image out takes the embedded image; an empty name is a mistake.
    app.add_option("-i,--image", imagePath, "firmware container file (default: the embedded image)")
        ->option_text("FILE")
        ->check(zov::NonEmpty("a file name; leave --image out for the embedded image"));
    app.add_flag("-y,--yes", yes, "answer Yes to the version questions");
    app.add_flag("-n,--no", no, "answer No to the version questions (not with --yes)");
    app.add_flag("--trace", trace,
                 "write the link trace (TX:, RX:, expected replies) to stderr; with several "
                 "ports each line starts with its port");
    // This flag also changes the output of --list-ports and of a refused image, not only that of a
    // run.
    app.add_flag("--json", json,
                 "write every event as one JSON object per line on stdout (see the README)");
    app.add_flag("--station", station,
                 "program device after device on every port until " + std::string(words.Interrupt) +
                     " (see above)");
    app.add_option("--log", logPath,
                   "append one JSON line per device run to FILE: times, host, port, image and "
                   "its SHA-256, device version, questions, result, record sends (see the "
                   "README); an existing FILE must be a regular file")
        ->option_text("FILE");
    // Fills both objects during the parse. The image lock is checked for every run further down,
    // with or without --station.
    AddStationOptions(app, stationOptions, imageLock);
    app.add_flag("--list-ports", listPorts,
                 "print the machine's serial ports with what the system knows of them (" +
                     std::string(words.PortDetails) + ") and exit");
    // The defaults are the ones TRunLimits is constructed with; the help text below reads LoaderMs
    // before the parse, so it shows the default and not what the user typed.
    zov::TRunLimits limits;
    // One billion milliseconds are 1,000,000 seconds, about eleven and a half days; a 32-bit count
    // wraps at 4,294,967,296.
    constexpr std::uint32_t kMaxMs = 1'000'000'000;  // well inside the 32-bit millisecond clock
    // The user gives seconds, the variable holds milliseconds: the transform rewrites the argument
    // before it is stored, so 30 arrives as 30000.
    app.add_option("--loader-timeout", limits.LoaderMs,
                   "give up when the device's loader has not answered the probe for SECONDS "
                   "(default " +
                       zov::SecondsText(limits.LoaderMs) + "; 0: wait without end)")
        ->option_text("SECONDS")
        ->transform(zov::SecondsAsMilliseconds(kMaxMs));
    app.add_option("--timeout", limits.RunMs,
                   "give up when the run has not ended SECONDS after the port opened (default "
                   "0: no bound; a question waiting on the terminal is not cut short)")
        ->option_text("SECONDS")
        ->transform(zov::SecondsAsMilliseconds(kMaxMs));
    // CLI11 reports --help through the same exception as a mistake. Its exit function prints the
    // text and returns 0 for help; each of its other codes is folded into the one usage code that
    // the help promises.
    try {
        zov::TUtf8Arguments arguments(argc, argv);
        app.parse(arguments.Argc(), arguments.Argv());
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }

    if (yes && no) {
        std::cerr << "zovflash: --yes and --no exclude each other (see --help)" << std::endl;
        return kExitUsage;
    }
    // Comes before the port checks, so a listing needs no --port.
    if (listPorts) {
        ListPorts(json);
        return 0;
    }
    // Names from the file are added after those of --port, and the checks below see the joined
    // list: a port named in both places counts as repeated.
    if (!portsFrom.empty()) {
        // Reading and parsing have separate handlers because a parse error is printed with the
        // file's name in front, while a read error is printed as it comes.
        std::istringstream file;
        try {
            const std::vector<std::uint8_t> bytes = zov::ReadInputFile(portsFrom);
            file.str(std::string(bytes.begin(), bytes.end()));
        } catch (const std::exception& e) {
            std::cerr << "zovflash: " << e.what() << std::endl;
            return kExitUsage;
        }
        try {
            const std::vector<std::string> named = zov::ReadPortNames(file);
            ports.insert(ports.end(), named.begin(), named.end());
        } catch (const std::exception& e) {
            std::cerr << "zovflash: " << portsFrom << ": " << e.what() << std::endl;
            return kExitUsage;
        }
    }
    // Also reached when --ports-from named a file that holds no port.
    if (ports.empty()) {
        std::cerr << "zovflash: --port or --ports-from is required (see --help)" << std::endl;
        return kExitUsage;
    }
    // Checked here, before the image is loaded, so that the message can tell the user to split the
    // ports into groups.
    if (ports.size() > zov::kMaxPorts) {
        std::cerr << "zovflash: " << ports.size() << " ports named; at most " << zov::kMaxPorts
                  << " run at once (start one zovflash per group of ports)" << std::endl;
        return kExitUsage;
    }
    // Equal names mean a plain repetition; different ones are two names for the same device, and
    // both are shown so that the user can find them. Two runs on one device would compete for the
    // same line.
    if (const auto repeated = zov::RepeatedPort(ports)) {
        if (repeated->first == repeated->second) {
            std::cerr << "zovflash: port " << repeated->first << " is named twice" << std::endl;
        } else {
            std::cerr << "zovflash: ports " << repeated->first << " and " << repeated->second
                      << " are one device, named twice" << std::endl;
        }
        return kExitUsage;
    }

    // Set up before the image is loaded and before any run starts. A station session is given this
    // object; otherwise the wait loop at the end polls it.
    zov::TStopSignals signals;

    // The image is accepted exactly as the wizard's start-up accepts it, before any
    // port is opened.
    TStderrMessages messages;
    // Declared after messages, and therefore destroyed before it.
    zov::TFirmWare firmware(messages, zov::DefaultImage());
    // A script reading --json sees the refusal as the end of every port's run; the code is
    // start-up's for the verdict.
    const auto refused = [&](zov::TStartupVerdict Verdict, const std::string& Line) {
        std::cerr << "zovflash: " << Line << std::endl;
        if (json) {
            zov::TJsonView::ImageRefused(ports, Line);
        }
        return *zov::StartupExitCode(Verdict, zov::TStartupFrontEnd::CommandLine);
    };
    // Tested ahead of the load so that a missing file gets a message of its own. An empty path
    // means the embedded image and skips the test.
    if (!imagePath.empty() && !zov::ImageFileExists(imagePath)) {
        return refused(zov::TStartupVerdict::ReadError, "no image file " + imagePath);
    }
    // Fills firmware as well as returning the verdict: the records and the loaded bytes are taken
    // from firmware below, the title and version from the returned value.
    const zov::TStartupImage startup = zov::LoadStartupImage(firmware, imagePath);
    switch (startup.Verdict) {
        case zov::TStartupVerdict::Accepted:
            break;
        case zov::TStartupVerdict::LoadRefused:
        case zov::TStartupVerdict::KindRefused:
            return refused(startup.Verdict, zov::ImageRefusedLine(imagePath, zov::DefaultImage()));
        case zov::TStartupVerdict::ReadError:
            return refused(startup.Verdict, "cannot read the image: " + startup.ErrorText);
    }
    // The header's texts come from the file: shown on a terminal, never obeyed by it.
    const zov::TRunImage image{firmware.RecordList(), startup.Header.Version,
                               zov::EscapeControls(startup.VersionText)};
    const auto recordCount = static_cast<std::int32_t>(image.Records.size());
    // The hash is taken over the bytes in memory, not by reading the file again, so the lock check
    // and the record lines describe the image being programmed even if the file changes meanwhile.
    const std::vector<std::uint8_t>& loaded = firmware.LoadedBytes();
    const std::string imageSha256 = zov::Sha256Hex(
        std::string_view(reinterpret_cast<const char*>(loaded.data()), loaded.size()));
    // An empty text means that the image passes. A mismatch is given the verdict of a refused
    // load, so it ends with the same exit code. The version compared is the escaped text, the same
    // one that is shown and recorded.
    if (const std::string refusal =
            zov::ImageLockRefusal(imageLock, loaded.size(), imageSha256, image.VersionText);
        !refusal.empty()) {
        return refused(zov::TStartupVerdict::LoadRefused, "image refused: " + refusal);
    }

    // The record file is taken before any port opens: a target that cannot be written
    // stops everything while no device has been touched.
    std::unique_ptr<zov::TAppendFile> logFile;
    zov::TRunLogContext logContext;
    // Without --log both logFile and the run log built from it stay null, and the code below tests
    // for that.
    if (!logPath.empty()) {
        try {
            logFile = std::make_unique<zov::TAppendFile>(logPath);
            logContext = LogContext(imagePath, image.VersionText, recordCount, imageSha256);
        } catch (const std::exception& e) {
            std::cerr << "zovflash: " << e.what() << std::endl;
            return kExitUsage;
        }
    }

    // JSON is chosen first, whatever the number of ports. The console view serves exactly one port
    // outside station mode; a station uses the group view even with a single port.
    std::unique_ptr<zov::TFlashView> view;
    if (json) {
        view = std::make_unique<zov::TJsonView>();
    } else if (ports.size() == 1 && !station) {
        view = std::make_unique<zov::TConsoleView>();
    } else {
        view = std::make_unique<zov::TPortGroupView>(ports, zov::StdoutIsTerminal(), station,
                                                     zov::ColourWanted());
    }
    // Called on the view directly, as Finish is at the end; only run events go through the chain
    // built next. The title is escaped here, the version text already was.
    view->Begin(zov::EscapeControls(startup.Title), image.VersionText, recordCount);
    std::unique_ptr<zov::TRunLog> runLog;
    if (logFile) {
        runLog = std::make_unique<zov::TRunLog>(*logFile, logContext, *view, LogPort,
                                                [] { return std::chrono::system_clock::now(); });
    }
    // The receivers are stacked: the run log is built on the view, and the after-board step on
    // whichever of the two is outermost so far. With --log and an after command the order is
    // after, run log, view. Their declaration order matters, since destruction runs backwards and
    // takes each layer before the one it refers to.
    zov::TRunEvents* events = runLog ? static_cast<zov::TRunEvents*>(runLog.get()) : view.get();
    std::unique_ptr<zov::TAfterBoard> after;
    if (!stationOptions.After.empty()) {
        try {
            after = std::make_unique<zov::TAfterBoard>(
                zov::SplitCommand(stationOptions.After),
                zov::TAfterImage{imageSha256, image.VersionText}, *events);
        } catch (const std::exception& e) {
            std::cerr << "zovflash: --after: " << e.what() << std::endl;
            return kExitUsage;
        }
        // Moved only after construction, because the constructor above needs the previous
        // receiver.
        events = after.get();
    }
    // Evaluated when called, not here, so it sees a failure that happens during the runs; without
    // a log it is false.
    const auto logFailed = [&runLog] { return runLog && runLog->Failed(); };

    // Three states: no value leaves the question to the terminal, true is Yes and false is No.
    std::optional<bool> preset;
    std::string presetHow;
    if (yes || no) {
        // The value of yes is enough for both flags: they were refused together above, so when
        // only --no is given yes is false.
        preset = yes;
    } else if (station) {
        // Nobody sits at a station's terminal to answer.
        preset = false;
        // Marks the answer as one nobody gave; with --yes or --no the text stays empty.
        presetHow = "station default";
    }
    // The JSON stream stays parseable: a question's prompt goes to stderr.
    zov::TConsoleAnswers answers(preset, json ? std::cerr : std::cout, presetHow, json);
    TStderrLog log(trace);
    zov::TSystemClock clock;
    if (station) {
        // The session takes over completely and its result is the exit code. The two log pointers
        // are null without --log.
        return zov::RunStationSession(ports, image, limits, answers, *events, *view, log, clock,
                                      signals, runLog.get(), logFile.get(), stationOptions);
    }
    zov::TPortGroup group(image, limits, answers, *events, log, clock);
    try {
        group.Start(ports);
    } catch (const zov::TTooManyPorts& e) {
        std::cerr << "zovflash: " << e.what() << std::endl;
        return kExitUsage;
    }
    // Each run serves its own hand-overs; this thread only waits for a stop signal, and
    // wakes for it as seldom as a run's timer does.
    while (!group.WaitFinished(zov::TRunTimer::kIdleTick)) {
        if (signals.Pending(0)) {
            group.Stop();
            break;
        }
    }
    // Needed on both ways out of the loop, as it gathers every port's outcome. The most telling
    // one wins: a port that would not open (4) beside a programmed one (0) gives 4, and a failed
    // run (1) beside it gives 1.
    const zov::TRunOutcome outcomes = zov::CombinedOutcome(group.Wait());
    signals.RunsEnded();
    // The log is asked only after Wait, so a record that failed in the very last run still counts.
    const int code = zov::RecordedExitCode(outcomes, logFailed());
    // Both values are passed because they can differ: every device may be programmed while a
    // record line could not be written.
    view->Finish(outcomes, code);
    return code;
}
