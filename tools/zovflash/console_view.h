// One run on standard output as the wizard walks it: a line per step, the record
// progress (a bar redrawn in place on a terminal, a line per 10 % otherwise), the
// questions; messages on standard error.
#pragma once

#include <mutex>

#include "flash_view.h"

namespace zov {

class TConsoleView final : public TFlashView {
  public:
    TConsoleView();
    void Begin(const std::string& Title, const std::string& Version, std::int32_t Records) override;
    void Report(const TRunEvent& Event) override;
    void Finish(TRunOutcome, int) override {}

  private:
    void ShowProgress(std::int32_t Done, std::int32_t Total);
    void EndBar();

    const bool FTerminal;
    std::mutex FLock;
    int FLastTenth = -1;
    bool FBarOpen = false;
};

}  // namespace zov
