#include "gui_win32/wizard_program.h"

#include "gui_win32/resource_ids.h"

namespace zov {

TWizardProgram::TWizardProgram(const std::vector<std::string>& Arguments) {
    FForm1 = std::make_unique<TForm1>(FDialogs, FFonts, Arguments);
    FDialogs.SetOwner(FForm1->Handle());
    FRun = std::make_unique<TWizardRun>(
        FForm1->Startup(), FUi, FForm1->Widgets(), FDialogs, FSystemClock,
        [this] {
            auto form2 = std::make_unique<TForm2>(FUi, FFonts, ZOV_ICON_PROGRAM);
            FForm2 = form2.get();
            return form2;
        },
        [this](TRunDriver& Driver) { FForm1->AttachRun(Driver, *FForm2); });
}

TWizardProgram::~TWizardProgram() {
    Shutdown();
}

int TWizardProgram::Run() {
    FForm1->Show();
    MSG message;
    for (;;) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return static_cast<int>(message.wParam);
            }
            if (!FForm1->PreTranslate(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        // Reached once the queue has been emptied, so idle work runs once per batch of messages,
        // before the thread sleeps.
        FForm1->AppIdle();
        ::WaitMessage();
    }
}

void TWizardProgram::Shutdown() {
    FForm1->Shutdown();
    FRun->Shutdown();
}

}  // namespace zov
