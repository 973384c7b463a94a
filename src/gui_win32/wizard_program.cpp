/*
 * Builds the program's objects in dependent order and runs the message loop. The main window comes
 * first, since its start-up verdict decides whether a run and a log window are made at all. Log
 * lines from the run pass through LogLine to the log window, and shutting down detaches the main
 * window before the run is stopped.
 */
#include "gui_win32/wizard_program.h"

#include "app/run_outcome.h"
#include "gui_win32/resource_ids.h"

namespace zov {

TWizardProgram::TWizardProgram(const std::vector<std::string>& Arguments) {
    FForm1 = std::make_unique<TForm1>(FDialogs, FFonts, Arguments);
    FDialogs.SetOwner(FForm1->Handle());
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
    // TLog is a private base, so the conversion is made here, inside the class; make_unique could
    // not do it.
    TLog& relay = *this;
    FAssembly = std::make_unique<TRunAssembly>(FUi, relay, FForm1->Image(), FForm1->Widgets(),
                                               FDialogs, FSystemClock);
    FForm2 = std::make_unique<TForm2>(FUi, FFonts, ZOV_ICON_PROGRAM);
    FAssembly->Start();
    FForm1->AttachRun(FAssembly->Driver(), *FForm2);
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
    if (FAssembly) {
        FAssembly->Shutdown();
    }
}

void TWizardProgram::LogLine(const std::string& Line) {
    // Lines that arrive before the log window exists are dropped.
    if (FForm2) {
        FForm2->LogLine(Line);
    }
}

}  // namespace zov
