#include "station_session.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/start_lines.h"
#include "bench/station.h"
#include "console_system.h"

namespace zov {

namespace {

// The view that a typed line's echo is told to, while the station has one.
struct TEchoNotice {
    std::mutex Lock;
    TFlashView* View = nullptr;
};

// Lines of standard input into the trigger, on a thread of its own that is never joined:
// a read cannot be called off, and the process ends around it. A line typed on the
// terminal was echoed under the view's table.
void ReadStartLines(TStartLines& Lines, TEchoNotice& Echo) {
    const bool typed = StdinIsTerminal();
    std::thread([&Lines, &Echo, typed] {
        while (const std::optional<std::string> line = ReadInputLine()) {
            if (typed) {
                std::lock_guard lock(Echo.Lock);
                if (Echo.View) {
                    Echo.View->InputLineEchoed();
                }
            }
            Lines.Feed(*line);
        }
        Lines.End();
    }).detach();
}

}  // namespace

int RunStationSession(const std::vector<std::string>& Ports, const TRunImage& Image,
                      TRunLimits Limits, TAnswers& Answers, TRunEvents& Events, TFlashView& View,
                      TLog& Trace, TClock& Clock, TStopSignals& Signals, TRunLog* RunLog,
                      TAppendFile* LogFile, const TStationOptions& Options) {
    // Never destroyed: the reading thread, blocked in its read, outlives the station and
    // the process's own exit.
    TStartLines* lines = Options.WaitStart ? new TStartLines(Ports) : nullptr;
    TEchoNotice* echo = lines ? new TEchoNotice : nullptr;
    const auto started = std::chrono::system_clock::now();
    TStation station(Image, Limits, Answers, Events, Trace, Clock, Options.Pace, lines);
    try {
        station.Start(Ports);
    } catch (const TTooManyPorts& e) {
        std::cerr << "zovflash: " << e.what() << std::endl;
        return kExitUsage;
    }
    if (lines) {
        echo->View = &View;
        ReadStartLines(*lines, *echo);
    }
    const auto recordFailed = [RunLog] { return RunLog && RunLog->Failed(); };
    // The ports' threads do the work; this one waits for the operator's stop, a failed
    // record, a rotation, or the end of every port.
    constexpr int kSignalWaitMs = 200;
    bool stopped = false;
    while (!station.Ended()) {
        if (Signals.Pending(kSignalWaitMs)) {
            stopped = true;
            break;
        }
        if (LogFile && Signals.ReopenAsked()) {
            const std::string problem = LogFile->Reopen();
            if (!problem.empty()) {
                std::cerr << "zovflash: cannot open " << LogFile->Path() << " anew: " << problem
                          << std::endl;
            }
        }
        if (recordFailed()) {
            station.StopTaking();  // the runs going on end; no other begins
        }
    }
    if (stopped) {
        station.Stop();
    }
    // A record file on a hung disk holds its writers: the stop waits a bound for them.
    for (std::uint32_t waited = 0; !station.Ended() && waited < Options.RecordWaitMs;
         waited += 50) {
        Clock.Sleep(50);
    }
    if (!station.Ended()) {
        std::string runs;
        for (const std::string& run : RunLog ? RunLog->Writing() : std::vector<std::string>{}) {
            runs += (runs.empty() ? "" : ", ") + run;
        }
        std::cout << std::flush;
        std::cerr << "zovflash: the record file " << (LogFile ? LogFile->Path() : std::string())
                  << " does not take its lines; stopped without them. Not on record: "
                  << (runs.empty() ? std::string("(unknown)") : runs) << std::endl;
        std::_Exit(kExitNotRecorded);
    }
    station.Wait();
    Signals.RunsEnded();
    int code = StationExitCode(station.AllProgrammed(), recordFailed());
    // The session's own line: what a shift did, in the same file as its boards.
    if (RunLog && code != kExitNotRecorded) {
        const std::string problem = RunLog->AppendSession(started, station.Totals(), code);
        if (!problem.empty()) {
            std::cerr << "zovflash: cannot write the session's line to " << LogFile->Path() << ": "
                      << problem << std::endl;
            code = kExitNotRecorded;
        }
    }
    View.FinishStation(station.Totals(), code);
    if (echo) {
        std::lock_guard lock(echo->Lock);
        echo->View = nullptr;
    }
    return code;
}

}  // namespace zov
