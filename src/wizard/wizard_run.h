// A wizard program's run, put together in one order in every window once the main window
// has loaded the image: a refused image ends the program, an unreadable one leaves the
// window without a run; otherwise the run is assembled, the log window made (the data
// module's lines reach it from then on), the run started and handed to the main window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/run_assembly.h"
#include "wizard/wizard_startup.h"

namespace zov {

class TWizardRun final : private TLog {
  public:
    // Makes the log window, which the run owns from then on.
    using TMakeLogWindow = std::function<std::unique_ptr<TLog>()>;
    // Gives the started run's driver to the main window.
    using TAttachRun = std::function<void(TRunDriver& Driver)>;

    TWizardRun(const TWizardStartup& Startup, TUiThread& Ui, TWizardWidgets& Widgets,
               TDialogs& Dialogs, TClock& Clock, const TMakeLogWindow& MakeLogWindow,
               const TAttachRun& AttachRun);
    // Shutdown, if it has not been done.
    ~TWizardRun() override;
    TWizardRun(const TWizardRun&) = delete;
    TWizardRun& operator=(const TWizardRun&) = delete;

    // Set when start-up ends the program before the user can act.
    std::optional<int> ExitCode() const { return FExitCode; }
    // The run, unless start-up refused the image or could not read it.
    TRunAssembly* Assembly() { return FAssembly.get(); }
    // On the user interface thread, after the main window stopped passing on its clicks:
    // the worker is stopped while its hand-overs are served, then the port is closed.
    void Shutdown();

  private:
    // The data module is made before the log window: its lines before then are dropped.
    void LogLine(const std::string& Line) override;

    const std::optional<int> FExitCode;
    std::atomic<TLog*> FLog{nullptr};
    std::unique_ptr<TRunAssembly> FAssembly;
    std::unique_ptr<TLog> FLogWindow;
};

}  // namespace zov
