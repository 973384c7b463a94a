// Ctrl+C, Ctrl+Break and closing the console window are the Stop button.
#include <windows.h>

#include <atomic>

#include "run_signals.h"

namespace zov {

namespace {

// The handler runs on a thread of the system's own and can reach nothing else.
std::atomic<bool> StopRequested{false};

BOOL WINAPI OnConsoleControl(DWORD Event) {
    switch (Event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            StopRequested = true;
            if (Event == CTRL_CLOSE_EVENT) {
                // The system ends the process when this handler returns: give the run the
                // time to close the port first.
                ::Sleep(2000);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// No signal ends a process that writes to a closed pipe or a console that went away: the
// write just fails.
void KeepRunningWithoutOutput() {}

TStopSignals::TStopSignals() {
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopSignals::~TStopSignals() {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool TStopSignals::Pending(int WaitMs) {
    // The handler sets only a flag: look at it in short steps while waiting.
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        FRaised = FRaised || StopRequested.load();
        if (FRaised || waited >= WaitMs) {
            return FRaised;
        }
        ::Sleep(static_cast<DWORD>(kStepMs));
    }
}

}  // namespace zov
