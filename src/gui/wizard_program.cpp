#include "gui/wizard_program.h"

namespace zov {

TWizardProgram::TWizardProgram(const std::vector<std::string>& Arguments, TDialogs* Dialogs,
                               TClock* Clock) {
    TDialogs& RunDialogs = Dialogs ? *Dialogs : static_cast<TDialogs&>(FQtDialogs);
    FForm1 = std::make_unique<TForm1>(FQtDialogs, Arguments);
    FQtDialogs.SetParent(FForm1.get());
    FExitCode = FForm1->Startup().ExitCode();
    if (!FForm1->Startup().RunStarts()) {
        // Refused: the program ends at once. Unreadable: the error has been shown, and the
        // window stays without a run.
        return;
    }
    TLog& Relay = *this;
    FAssembly = std::make_unique<TRunAssembly>(FUi, Relay, FForm1->Image(), FForm1->Widgets(),
                                               RunDialogs, Clock ? *Clock : FSystemClock);
    FForm2 = std::make_unique<TForm2>(FUi);
    FAssembly->Start();
    FForm1->AttachRun(FAssembly->Driver(), *FForm2);
}

TWizardProgram::~TWizardProgram() {
    Shutdown();
}

void TWizardProgram::Shutdown() {
    FForm1->Shutdown();
    if (FAssembly) {
        FAssembly->Shutdown();
    }
}

void TWizardProgram::LogLine(const std::string& Line) {
    if (FForm2) {
        FForm2->LogLine(Line);
    }
}

}  // namespace zov
