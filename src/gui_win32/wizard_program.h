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
#include "gui_win32/log_window.h"
#include "gui_win32/main_window.h"
#include "gui_win32/win32_dialogs.h"
#include "gui_win32/win32_ui_thread.h"
#include "gui_win32/window_fonts.h"
#include "wizard/wizard_run.h"

namespace zov {

class TWizardProgram final {
  public:
    explicit TWizardProgram(const std::vector<std::string>& Arguments);
    ~TWizardProgram();
    TWizardProgram(const TWizardProgram&) = delete;
    TWizardProgram& operator=(const TWizardProgram&) = delete;

    // Set when start-up ends the program before the user can act.
    std::optional<int> ExitCode() const { return FRun->ExitCode(); }

    // The message loop until the main window closes; the exit code.
    int Run();
    // After the message loop has ended; the destructor does it too.
    void Shutdown();

  private:
    TWin32UiThread FUi;
    TWin32Dialogs FDialogs;
    TWindowFonts FFonts;
    TSystemClock FSystemClock;
    std::unique_ptr<TForm1> FForm1;
    TForm2* FForm2 = nullptr;  // owned by the run
    std::unique_ptr<TWizardRun> FRun;
};

}  // namespace zov
