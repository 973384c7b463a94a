/*
 * Builds the program's objects in the order they depend on each other and stops at a start-up
 * verdict that leaves no run to make. After such a stop FAssembly and FForm2 stay null, which is
 * why Shutdown and LogLine test them, while FForm1 is made before the verdict is read.
 */
#include "gui/wizard_program.h"

#include "app/run_outcome.h"

namespace zov {

TWizardProgram::TWizardProgram(const std::vector<std::string>& Arguments, TDialogs* Dialogs,
                               TClock* Clock) {
    TDialogs& RunDialogs = Dialogs ? *Dialogs : static_cast<TDialogs&>(FQtDialogs);
    FForm1 = std::make_unique<TForm1>(FQtDialogs, Arguments);
    FQtDialogs.SetParent(FForm1.get());
    switch (FForm1->StartupVerdict()) {
        case TStartupVerdict::Accepted:
            break;
        case TStartupVerdict::ReadError:
            // The error has been shown; the window stays, without a run.
            return;
        case TStartupVerdict::LoadRefused:
        case TStartupVerdict::KindRefused:
            FExitCode = kExitImageRefused;
            return;
    }
    // TLog is a private base: make_unique could not convert *this to it, so the reference is made
    // here, where the base is accessible.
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
