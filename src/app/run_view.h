// The four view updates that the worker hands to the user interface thread.
#pragma once

namespace zov {

class TRunView {
  public:
    virtual ~TRunView() = default;
    virtual void ResetView() = 0;
    virtual void ShowEraseStep() = 0;
    virtual void ShowProgramStep() = 0;
    virtual void ShowSuccess() = 0;
};

}  // namespace zov
