// The production station: every port runs its devices on its own thread until Stop; a
// run in progress is then stopped as the wizard's Stop does.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/port_run.h"
#include "app/station_port.h"

namespace zov {

struct TStationTotals {
    std::string Port;
    TStationCounts Counts;
};

class TStation {
  public:
    // Events: every run's events, each with its device's number on the port, and the
    // station's waits.
    TStation(const TRunImage& Image, TRunLimits Limits, TAnswers& Answers, TRunEvents& Events,
             TLog& Log, TClock& Clock, TStationPace Pace = {});
    // Stops and waits.
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    void Start(const std::vector<std::string>& Ports);
    void Stop() { FStop = true; }
    // Waits for every port's thread, which ends only after Stop.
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
    std::mutex FQuestionTurn;
    std::atomic<bool> FStop{false};
    std::vector<std::unique_ptr<TSlot>> FSlots;
};

}  // namespace zov
