// zovflash: the programming run from the command line.
#include <CLI/CLI.hpp>
#include <iostream>
#include <mutex>
#include <optional>

#include "app/clock.h"
#include "app/flash_run.h"
#include "app/run_bounds.h"
#include "app/run_driver.h"
#include "app/startup.h"
#include "app/worker.h"
#include "console_dialogs.h"
#include "console_system.h"
#include "console_view.h"
#include "handover/main_queue.h"
#include "image/default_image.h"
#include "image/firmware.h"
#include "image/utf8_files.h"
#include "protocol/datamod.h"
#include "run_signals.h"
#include "serial/port_list.h"
#include "text/control_escape.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitImageRefused = 3;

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
        std::lock_guard lock(FLock);
        std::cerr << Line << '\n' << std::flush;
    }

  private:
    const bool FEnabled;
    std::mutex FLock;
};

}  // namespace

int main(int argc, char** argv) {
    zov::KeepRunningWithoutOutput();
    zov::PrepareConsoleOutput();
    CLI::App app{
        "zovflash: programs a ZOV-100 over a serial line.\n\n"
        "Exit codes: 0 programmed; 1 the run failed; 2 usage error; 3 image refused;\n"
        "4 the port would not open; 5 wrong device (version below 2.00); 6 declined at a\n"
        "version question; 130 interrupted (SIGINT/SIGTERM; the port is closed).\n"
        "A run that outlasts --loader-timeout or --timeout is stopped (the port is\n"
        "closed) and ends with exit code 1.\n"
        "A closed output pipe or terminal (SIGPIPE, SIGHUP) does not stop a run: its output\n"
        "is dropped and the exit code still tells how the run ended.\n\n"
        "Example: zovflash --port /dev/ttyUSB0 --image firmware.zov --yes",
        "zovflash"};
    // A path such as /tmp/x.zov is an argument, not a Windows-style option.
    app.allow_windows_style_options(false);
    std::string port;
    std::string imagePath;
    bool yes = false;
    bool no = false;
    bool trace = false;
    bool listPorts = false;
    app.add_option("--port", port, "serial port to program through, e.g. /dev/ttyUSB0");
    app.add_option("--image", imagePath, "firmware container file (default: the embedded image)");
    auto* yesFlag = app.add_flag("--yes", yes, "answer Yes to the version questions");
    app.add_flag("--no", no, "answer No to the version questions")->excludes(yesFlag);
    app.add_flag("--trace", trace, "write the link trace (TX:, RX:, expected replies) to stderr");
    app.add_flag("--list-ports", listPorts, "print the machine's serial ports and exit");
    const zov::TRunLimits defaults;
    double loaderSeconds = defaults.LoaderMs / 1000.0;
    double runSeconds = defaults.RunMs / 1000.0;
    constexpr double kMaxSeconds = 1'000'000;  // well inside the 32-bit millisecond clock
    app.add_option("--loader-timeout", loaderSeconds,
                   "give up when the device's loader has not answered for SECONDS (default " +
                       zov::SecondsText(defaults.LoaderMs) + "; 0: wait without end)")
        ->option_text("SECONDS")
        ->check(CLI::Range(0.0, kMaxSeconds));
    app.add_option("--timeout", runSeconds,
                   "give up when the run has not ended SECONDS after the port opened (default "
                   "0: no bound; a question waiting on the terminal is not cut short)")
        ->option_text("SECONDS")
        ->check(CLI::Range(0.0, kMaxSeconds));
    try {
        zov::TUtf8Arguments arguments(argc, argv);
        app.parse(arguments.Argc(), arguments.Argv());
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }

    if (listPorts) {
        std::vector<std::string> ports;
        zov::ListSerialPorts(ports);
        for (const auto& name : ports) {
            std::cout << name << '\n';
        }
        return 0;
    }
    if (port.empty()) {
        std::cerr << "zovflash: --port is required (see --help)" << std::endl;
        return kExitUsage;
    }

    zov::TStopSignals signals;

    // The image is accepted exactly as the wizard's start-up accepts it, before the
    // port is opened.
    TStderrMessages messages;
    zov::TFirmWare firmware(messages, zov::DefaultImage());
    if (!imagePath.empty() && !zov::ImageFileExists(imagePath)) {
        std::cerr << "zovflash: no image file " << imagePath << std::endl;
        return kExitImageRefused;
    }
    const zov::TStartupImage startup = zov::LoadStartupImage(firmware, imagePath);
    switch (startup.Verdict) {
        case zov::TStartupVerdict::Accepted:
            break;
        case zov::TStartupVerdict::LoadRefused:
            std::cerr << "zovflash: image refused" << std::endl;
            return kExitImageRefused;
        case zov::TStartupVerdict::ReadError:
            std::cerr << "zovflash: cannot read the image: " << startup.ErrorText << std::endl;
            return kExitImageRefused;
        case zov::TStartupVerdict::KindRefused:
            std::cerr << "zovflash: image refused: kind code is not 00" << std::endl;
            return kExitImageRefused;
    }
    const zov::THeaderInfo& header = startup.Header;
    // The header's texts come from the file: shown on a terminal, never obeyed by it.
    const std::string versionText = zov::EscapeControls(startup.VersionText);
    const auto recordCount = static_cast<std::int32_t>(firmware.RecordList().size());
    std::cout << zov::EscapeControls(startup.Title) << "\n" << std::flush;

    zov::TMainQueue ui;
    TStderrLog log(trace);
    zov::TSystemClock clock;
    zov::TFlashRun run(ui, header.Version, recordCount);
    zov::TDataMod dataMod(ui, log, firmware.RecordList(), run);
    run.ClosePort = [&dataMod] { dataMod.Comm.Disconnect(); };
    zov::TConsoleView view(recordCount);
    std::optional<bool> preset;
    if (yes || no) {
        preset = yes;
    }
    zov::TConsoleDialogs dialogs(preset, [&] {
        ui.ServePending();
        return signals.Pending();
    });
    zov::TRunDriver driver(run, dataMod.Comm, dialogs, versionText);
    zov::TMyThr worker(run, dataMod, recordCount, view, ui, clock);
    worker.Start();

    std::optional<zov::TRunOutcome> outcome;
    // The user's Next presses: step 1 is shown by the worker's first turn.
    ui.RunUntil([&] { return signals.Pending() || run.State() == zov::ssDipSwitch; },
                std::chrono::hours(1));
    zov::TRunBounds bounds(clock, {static_cast<std::uint32_t>(loaderSeconds * 1000),
                                   static_cast<std::uint32_t>(runSeconds * 1000)});
    if (!signals.Pending() && driver.NextToPortSelect()) {
        view.ShowStep(2);
        if (!driver.NextOpenPort(port)) {
            // The wizard's text says only to choose a port; a script needs the reason.
            std::cerr << "zovflash: " << dataMod.Comm.LastError().Text << std::endl;
            outcome = zov::TRunOutcome::PortNotOpened;
        } else {
            view.ShowStep(3);
        }
    }
    while (!outcome) {
        ui.RunUntil([&] { return signals.Pending(); }, std::chrono::milliseconds(20));
        if (signals.Pending()) {
            break;
        }
        view.ShowProgress(run.FRecordIndex.load());
        outcome = driver.Tick();
        if (signals.Pending()) {
            outcome.reset();
            break;
        }
        if (!outcome) {
            if (const auto expired = bounds.Check(run.State())) {
                driver.Stop();
                dialogs.Message(*expired);
                outcome = zov::TRunOutcome::Failed;
            }
        }
    }
    view.Close();
    if (!outcome && run.State() == zov::ssDone) {
        outcome = zov::TRunOutcome::Programmed;  // the run had ended before the signal
    }
    if (!outcome) {
        driver.Stop();
        std::cerr << "zovflash: interrupted; the port is closed" << std::endl;
        outcome = zov::TRunOutcome::Interrupted;
    }
    worker.Shutdown();
    dataMod.Comm.Disconnect();
    return static_cast<int>(*outcome);
}
