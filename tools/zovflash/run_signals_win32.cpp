// Ctrl+C, Ctrl+Break and closing the console window are the Stop button.
#include <windows.h>

#include <atomic>

#include "run_signals.h"

namespace zov {

namespace {

// The handler runs on a thread of the system's own and can reach nothing else.
std::atomic<bool> StopRequested{false};
// Set by RunsEnded: every port is closed.
HANDLE RunsEndedEvent = nullptr;

// The system ends the process this long after a console close, whatever the handler does.
constexpr DWORD kCloseGraceMs = 5000;

BOOL WINAPI OnConsoleControl(DWORD Event) {
    switch (Event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            StopRequested = true;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            StopRequested = true;
            // The process ends when this handler returns: not before the runs have stopped
            // and closed their ports, and not a moment later.
            if (RunsEndedEvent != nullptr) {
                ::WaitForSingleObject(RunsEndedEvent, kCloseGraceMs);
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
    RunsEndedEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopSignals::~TStopSignals() {
    RunsEnded();
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

void TStopSignals::RunsEnded() {
    // The event is left open: a handler may still be waiting on it as the process ends.
    if (RunsEndedEvent != nullptr) {
        ::SetEvent(RunsEndedEvent);
    }
}

bool TStopSignals::ReopenAsked() {
    return false;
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
