// Where zovflash shows its runs: the events of every run, plus the image before and the
// summary after.
#pragma once

#include <string>
#include <vector>

#include "bench/run_events.h"
#include "bench/station.h"

namespace zov {

struct TPortResult {
    std::string Port;
    TRunOutcome Outcome;
    std::string Text;
};

class TFlashView : public TRunEvents {
  public:
    // The accepted image, before any port is opened.
    virtual void Begin(const std::string& Title, const std::string& Version,
                       std::int32_t Records) = 0;
    // Every run has ended; Combined is how they ended together, ExitCode the process's
    // (which a record that failed changes).
    virtual void Finish(TRunOutcome Combined, int ExitCode) = 0;
    // A station has stopped: each port's counts, and the exit code (0 when every device
    // was programmed). Here: a summary on standard output.
    virtual void FinishStation(const std::vector<TStationTotals>& Totals, int ExitCode);
    // A line typed on the terminal (a start line) was echoed below what the view drew.
    virtual void InputLineEchoed() {}
};

// Whole percent of the records done; a total of 0 counts as 1.
int Percent(std::int32_t Done, std::int32_t Total);

// "programmed 3, failed 1".
std::string CountsText(const TStationCounts& Counts);

// Text on one line: line breaks become spaces.
std::string OneLine(std::string Text);

}  // namespace zov
