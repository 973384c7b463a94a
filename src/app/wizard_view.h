// The worker's four view updates as the wizard's panels and buttons show them.
#pragma once

#include "app/run_view.h"
#include "app/wizard_widgets.h"

namespace zov {

class TWizardView final : public TRunView {
  public:
    explicit TWizardView(TWizardWidgets& Widgets) : FWidgets(Widgets) {}

    void ResetView() override;
    void ShowEraseStep() override;
    void ShowProgramStep() override;
    void ShowSuccess() override;

  private:
    TWizardWidgets& FWidgets;
};

// An image that could not be read leaves the window without a run (the worker never
// starts): every button is disabled, so that the window itself says no run can start.
void ShowNoRun(TWizardWidgets& Widgets);

}  // namespace zov
