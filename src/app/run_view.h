// The four view updates that the worker hands to the user interface thread, and what
// the erase step tells while it waits, for a view that shows it.
#pragma once

#include "app/erase_notice.h"

namespace zov {

class TRunView {
  public:
    virtual ~TRunView() = default;
    virtual void ResetView() = 0;
    virtual void ShowEraseStep() = 0;
    virtual void ShowProgramStep() = 0;
    virtual void ShowSuccess() = 0;
    // The wizard's window has no text for it: it keeps to its step panels.
    virtual void ShowEraseNotice(const TEraseNotice&) {}
};

}  // namespace zov
