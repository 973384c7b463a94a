#include "gui_win32/wizard_program.h"

#include "gui_win32/resource_ids.h"

namespace zov {

namespace {

constexpr int kExitImageRefused = 3;

}  // namespace

TWizardProgram::TWizardProgram(const std::vector<std::string>& Arguments) {
    FForm1 = std::make_unique<TForm1>(FUi, FDialogs, FDialogs, FFonts, Arguments);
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
    TLog& Relay = *this;
    FDataMod = std::make_unique<TDataMod>(FUi, Relay, FForm1->Records(), FForm1->Run());
    FForm2 = std::make_unique<TForm2>(FUi, FFonts, ZOV_ICON_PROGRAM);
    FForm1->StartRun(*FDataMod, *FForm2, FSystemClock);
}

TWizardProgram::~TWizardProgram() {
    Shutdown();
}

int TWizardProgram::Run() {
    FForm1->Show();
    MSG Message;
    for (;;) {
        while (::PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
            if (Message.message == WM_QUIT) {
                return static_cast<int>(Message.wParam);
            }
            if (!FForm1->PreTranslate(Message)) {
                ::TranslateMessage(&Message);
                ::DispatchMessageW(&Message);
            }
        }
        FForm1->AppIdle();
        ::WaitMessage();
    }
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
