#include "wizard/wizard_run.h"

namespace zov {

TWizardRun::TWizardRun(const TWizardStartup& Startup, TUiThread& Ui, TWizardWidgets& Widgets,
                       TDialogs& Dialogs, TClock& Clock, const TMakeLogWindow& MakeLogWindow,
                       const TAttachRun& AttachRun)
    : FExitCode(Startup.ExitCode()) {
    if (!Startup.RunStarts()) {
        return;
    }
    TLog& relay = *this;
    FAssembly = std::make_unique<TRunAssembly>(Ui, relay, Startup.Image(), Widgets, Dialogs, Clock);
    FLogWindow = MakeLogWindow();
    FLog = FLogWindow.get();
    FAssembly->Start();
    AttachRun(FAssembly->Driver());
}

TWizardRun::~TWizardRun() {
    Shutdown();
    FLog = nullptr;
}

void TWizardRun::Shutdown() {
    if (FAssembly) {
        FAssembly->Shutdown();
    }
}

void TWizardRun::LogLine(const std::string& Line) {
    if (TLog* log = FLog.load()) {
        log->LogLine(Line);
    }
}

}  // namespace zov
