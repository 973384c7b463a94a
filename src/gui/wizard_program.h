// The desktop program's objects, made and unmade in their order: Form1 (whose creation
// loads the image), the run with its data module, the log window; then the run starts.
// Shutdown stops the worker while its hand-overs are still served, then the port is
// closed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/run_assembly.h"
#include "gui/log_window.h"
#include "gui/main_window.h"
#include "gui/qt_dialogs.h"
#include "gui/qt_ui_thread.h"
#include "wizard/wizard_run.h"

namespace zov {

class TWizardProgram final {
  public:
    // Dialogs: the run's questions and messages (message boxes unless given).
    // Clock: the worker's clock (the system's unless given).
    explicit TWizardProgram(const std::vector<std::string>& Arguments, TDialogs* Dialogs = nullptr,
                            TClock* Clock = nullptr);
    ~TWizardProgram();
    TWizardProgram(const TWizardProgram&) = delete;
    TWizardProgram& operator=(const TWizardProgram&) = delete;

    // Set when start-up ends the program before the user can act.
    std::optional<int> ExitCode() const { return FRun->ExitCode(); }

    TForm1& Form1() { return *FForm1; }
    TForm2* Form2() { return FForm2; }
    // The run, unless start-up refused the image or could not read it.
    TRunAssembly* Assembly() { return FRun->Assembly(); }
    TUiThread& Ui() { return FUi; }

    // After the event loop has ended; the destructor does it too.
    void Shutdown();

  private:
    TQtUiThread FUi;
    TQtDialogs FQtDialogs;
    TSystemClock FSystemClock;
    std::unique_ptr<TForm1> FForm1;
    TForm2* FForm2 = nullptr;  // owned by the run
    std::unique_ptr<TWizardRun> FRun;
};

}  // namespace zov
