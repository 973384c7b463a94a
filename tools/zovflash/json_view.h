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

  private:
    std::mutex FLock;
    std::vector<TPortResult> FResults;
    TStationCounts FStationTotals;  // every station board's result so far
};

}  // namespace zov
