// The production station: every port runs its devices on its own thread until Stop; a
// run in progress is then stopped as the wizard's Stop does.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/port_run.h"
#include "bench/port_threads.h"
#include "bench/station_port.h"

namespace zov {

struct TStationTotals {
    std::string Port;
    TStationCounts Counts;
};

class TStation {
  public:
    // Events: every run's events, each with its device's number on the port, and the
    // station's waits.
    // Trigger: each board starts on its line instead of when it answers.
    TStation(const TRunImage& Image, TRunLimits Limits, TAnswers& Answers, TRunEvents& Events,
             TLog& Log, TClock& Clock, TStationPace Pace = {}, TStartTrigger* Trigger = nullptr);
    // Stops and waits.
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    // Throws TTooManyPorts, every started port stopped, when the system refuses a thread.
    void Start(const std::vector<std::string>& Ports);
    // Runs in progress are stopped (their ports closed) and no other begins.
    void Stop();
    // Runs in progress go on to their end; no other begins.
    void StopTaking();
    // Every port has stopped (after Stop, StopTaking, or each by its failures in a row).
    bool Ended() const { return FRunning.load() == 0; }
    // Waits for every port's thread.
    void Wait();

    // Each port's counts so far, in the order of the ports.
    std::vector<TStationTotals> Totals() const;
    // Every device that came was programmed.
    bool AllProgrammed() const;

  private:
    struct TSlot;

    const TRunImage& FImage;
    const TRunLimits FLimits;
    TAnswers& FAnswers;
    TRunEvents& FEvents;
    TLog& FLog;
    TClock& FClock;
    const TStationPace FPace;
    TStartTrigger* const FTrigger;
    std::mutex FQuestionTurn;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FNoMore{false};
    TWakeup FNoMoreWake;  // woken once FNoMore is set: the ports' waits end
    std::atomic<int> FRunning{0};
    std::vector<std::unique_ptr<TSlot>> FSlots;
    TPortThreads FThreads{[this] { Stop(); }};
};

}  // namespace zov
