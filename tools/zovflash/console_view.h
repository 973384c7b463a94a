// The wizard's steps and the record progress as lines on standard output.
#pragma once

#include <cstdint>
#include <mutex>

#include "app/run_view.h"

namespace zov {

class TConsoleView final : public TRunView {
  public:
    explicit TConsoleView(std::int32_t RecordCount);

    void ResetView() override;
    void ShowEraseStep() override { ShowStep(4); }
    void ShowProgramStep() override { ShowStep(5); }
    void ShowSuccess() override;
    void ShowStep(int Step);
    // Records acknowledged so far: a bar redrawn in place on a terminal, a line per
    // 10 % otherwise.
    void ShowProgress(std::int32_t RecordIndex);
    // The run is over: a restart of the wizard's view is no longer shown.
    void Close() { FClosed = true; }

  private:
    void EndBar();

    const std::int32_t FRecordCount;
    const bool FTerminal;
    int FLastTenth = -1;
    std::int32_t FLastShown = -1;
    bool FBarOpen = false;
    bool FClosed = false;
};

}  // namespace zov
