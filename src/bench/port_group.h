// Several devices programmed at once: one independent run per port, each on its own
// thread, stopped together.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/port_run.h"
#include "bench/port_threads.h"
#include "serial/port_identity.h"

namespace zov {

// The most ports one process runs at once: each takes three threads and two descriptors
// while it runs, and a line has tens, not thousands.
inline constexpr std::size_t kMaxPorts = 512;

// The one outcome of many runs: Programmed only if every run was; otherwise the first
// of Interrupted, Failed, WrongDevice, PortNotOpened, Declined among them. Programmed
// for none.
TRunOutcome CombinedOutcome(const std::vector<TRunOutcome>& Outcomes);

// Port names of a --ports-from file, one per line; blank lines and lines starting with
// '#' are skipped, blanks around a name are dropped. A name holding a control character
// (a NUL would cut it short where it is opened) throws std::runtime_error naming its line.
std::vector<std::string> ReadPortNames(std::istream& In);

// Two names of one device (two runs would fight over it), the first given first, or
// nullopt. Identity says what a name leads to (PortIdentity unless given), so that a link,
// /dev//pts/3 or a relative path is caught as well as the same text.
std::optional<std::pair<std::string, std::string>> RepeatedPort(
    const std::vector<std::string>& Ports,
    const std::function<std::string(const std::string&)>& Identity = PortIdentity);

// Run.Run(Stop); a run that throws (the system would not give it a thread or memory)
// reports a failed Result for Port with the reason instead of ending the process.
TRunOutcome RunOrReport(TPortRun& Run, const std::atomic<bool>& Stop, TRunEvents& Events,
                        const std::string& Port);

// The trace of one of several runs: each line prefixed with the port.
class TPortLog final : public TLog {
  public:
    TPortLog(TLog& Log, std::string Port) : FLog(Log), FPrefix(std::move(Port) + ": ") {}
    void LogLine(const std::string& Line) override { FLog.LogLine(FPrefix + Line); }
    bool Wanted() const override { return FLog.Wanted(); }

  private:
    TLog& FLog;
    const std::string FPrefix;
};

class TPortGroup {
  public:
    TPortGroup(const TRunImage& Image, TRunLimits Limits, TAnswers& Answers, TRunEvents& Events,
               TLog& Log, TClock& Clock);
    // Stops the runs that are still going and waits for them.
    ~TPortGroup();
    TPortGroup(const TPortGroup&) = delete;
    TPortGroup& operator=(const TPortGroup&) = delete;

    // Starts one run per port. With more than one port the trace lines carry the port.
    // Throws TTooManyPorts, every started run stopped, when the system refuses a thread.
    void Start(const std::vector<std::string>& Ports);
    // Every run has reported its result.
    bool Finished() const { return FRunning.load() == 0; }
    // Waits up to Limit for every run to report its result; returns Finished().
    bool WaitFinished(std::chrono::milliseconds Limit);
    // Each run closes its port and ends as Interrupted (unless it had ended already).
    void Stop() { FStop = true; }
    // Waits for every run; their outcomes in the order of the ports.
    std::vector<TRunOutcome> Wait();

  private:
    struct TSlot {
        std::string Port;
        std::unique_ptr<TPortLog> Log;
        std::unique_ptr<TPortRun> Run;
        TRunOutcome Outcome = TRunOutcome::Interrupted;
    };

    const TRunImage& FImage;
    const TRunLimits FLimits;
    TAnswers& FAnswers;
    TRunEvents& FEvents;
    TLog& FLog;
    TClock& FClock;
    std::mutex FQuestionTurn;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRunning{0};
    std::mutex FRunningLock;
    std::condition_variable FRunEnded;
    std::vector<std::unique_ptr<TSlot>> FSlots;
    TPortThreads FThreads{[this] { Stop(); }};
};

}  // namespace zov
