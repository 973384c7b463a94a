// Every event as one JSON object per line on standard output, for a bench's own
// software; the objects are described in the README.
#pragma once

#include <mutex>
#include <vector>

#include "flash_view.h"

namespace zov {

class TJsonView final : public TFlashView {
  public:
    void Begin(const std::string& Title, const std::string& Version, std::int32_t Records) override;
    void Report(const TRunEvent& Event) override;
    void Finish(TRunOutcome Combined, int ExitCode) override;
    void FinishStation(const std::vector<TStationTotals>& Totals, int ExitCode) override;

    // An image refused before any port opened: each port's result and the summary, with
    // exit code 3, as a run's end would give them.
    static void ImageRefused(const std::vector<std::string>& Ports, const std::string& Message);

  private:
    std::mutex FLock;
    std::vector<TPortResult> FResults;
    TStationCounts FStationTotals;  // every station board's result so far
};

}  // namespace zov
