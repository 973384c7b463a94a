#include "gui/wizard_program.h"

namespace zov {

TWizardProgram::TWizardProgram(const std::vector<std::string>& Arguments, TDialogs* Dialogs,
                               TClock* Clock) {
    TDialogs& RunDialogs = Dialogs ? *Dialogs : static_cast<TDialogs&>(FQtDialogs);
    FForm1 = std::make_unique<TForm1>(FUi, RunDialogs, FQtDialogs, Arguments);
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
    TLog& Relay = *this;
    FDataMod = std::make_unique<TDataMod>(FUi, Relay, FForm1->Records(), FForm1->Run());
    FForm2 = std::make_unique<TForm2>(FUi);
    FForm1->StartRun(*FDataMod, *FForm2, Clock ? *Clock : FSystemClock);
}

TWizardProgram::~TWizardProgram() {
    Shutdown();
}

void TWizardProgram::Shutdown() {
    FForm1->Shutdown();
    if (FDataMod) {
        FDataMod->Comm.Disconnect();
    }
}

void TWizardProgram::LogLine(const std::string& Line) {
    if (FForm2) {
        FForm2->LogLine(Line);
    }
}

}  // namespace zov
