#include "gui/wizard_program.h"

namespace zov {

TWizardProgram::TWizardProgram(const std::vector<std::string>& Arguments, TDialogs* Dialogs,
                               TClock* Clock) {
    TDialogs& RunDialogs = Dialogs ? *Dialogs : static_cast<TDialogs&>(FQtDialogs);
    FForm1 = std::make_unique<TForm1>(FQtDialogs, Arguments);
    FQtDialogs.SetParent(FForm1.get());
    FRun = std::make_unique<TWizardRun>(
        FForm1->Startup(), FUi, FForm1->Widgets(), RunDialogs, Clock ? *Clock : FSystemClock,
        [this] {
            auto form2 = std::make_unique<TForm2>(FUi);
            FForm2 = form2.get();
            return form2;
        },
        [this](TRunDriver& Driver) { FForm1->AttachRun(Driver, *FForm2); });
}

TWizardProgram::~TWizardProgram() {
    Shutdown();
}

void TWizardProgram::Shutdown() {
    FForm1->Shutdown();
    FRun->Shutdown();
}

}  // namespace zov
