// Win32 body of the event thread: an overlapped WaitCommEvent and the stop event, waited
// for together; the stop event comes first, so a stop wins over a port event.
#include <windows.h>

#include <optional>
#include <system_error>

#include "serial/c32thread_state.h"
#include "serial/comm_timeout.h"
#include "serial/port_link_win32.h"

namespace zov {

namespace {

[[noreturn]] void ThrowLastError(const char* Operation) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), Operation);
}

}  // namespace

struct TC32Thread::TState final : TC32ThreadState {
    using TC32ThreadState::TC32ThreadState;
    ~TState() override {
        if (StopEvent != nullptr) {
            ::CloseHandle(StopEvent);
        }
        if (Wait.hEvent != nullptr) {
            ::CloseHandle(Wait.hEvent);
        }
    }

    void WakeToStop() override { ::SetEvent(StopEvent); }
    // The system reports the transmitter-empty event itself.
    void WakeForTxEmpty() override {}

    HANDLE StopEvent = nullptr;
    // The line-event wait: the system writes WaitMask and signals Wait.hEvent, possibly
    // after the body has left, so both live as long as the state.
    OVERLAPPED Wait{};
    DWORD WaitMask = 0;
};

TC32Thread::TC32Thread(TUiThread& Ui, TPortLinkPtr Link, TC32EventType Events,
                       TCommEvent OnCommEvent) {
    const auto State =
        std::make_shared<TState>(Ui, std::move(Link), EventMaskOf(Events), std::move(OnCommEvent));
    State->StopEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (State->StopEvent == nullptr) {
        ThrowLastError("CreateEventA");
    }
    State->Wait.hEvent = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (State->Wait.hEvent == nullptr) {
        ThrowLastError("CreateEventA");
    }
    FState = State;
    FThread = StartC32Body(*this, State, &TC32Thread::Body,
                           [&State] { ::SetCommMask(State->Link->Handle(), State->Mask); });
}

void TC32Thread::Body(const std::shared_ptr<TState>& State) {
    TPortLink& Link = *State->Link;
    const HANDLE Port = Link.Handle();  // open for the whole body: it holds a use of the link
    OVERLAPPED& Wait = State->Wait;
    // After a line-event wait that failed, so that a broken line does not spin the thread.
    const auto FailedWaitPauseMs = static_cast<DWORD>(Link.Intervals.FailedWaitPause.count());
    const HANDLE Waits[2] = {State->StopEvent, Wait.hEvent};
    // One WaitCommEvent at a time: a wait still pending after a time-out is kept, since
    // issuing another on the same overlapped block while the system holds it is not allowed.
    bool Pending = false;
    try {
        for (;;) {
            if (!Pending) {
                State->WaitMask = 0;
                if (::WaitCommEvent(Port, &State->WaitMask, &Wait) ||
                    ::GetLastError() == ERROR_IO_PENDING) {
                    Pending = true;
                } else if (::WaitForSingleObject(State->StopEvent, FailedWaitPauseMs) ==
                           WAIT_OBJECT_0) {
                    break;
                } else {
                    continue;
                }
            }
            DWORD Woken = 0;
            {
                const TWaitMark Waiting(Link);
                Woken = ::WaitForMultipleObjects(2, Waits, FALSE,
                                                 static_cast<DWORD>(CommTimeout.load()));
            }
            if (Woken == WAIT_OBJECT_0) {
                break;
            }
            if (Woken == WAIT_OBJECT_0 + 1) {
                Pending = false;
                DWORD Unused = 0;
                if (::GetOverlappedResult(Port, &Wait, &Unused, FALSE)) {
                    State->HandOver(State->WaitMask);
                } else if (::WaitForSingleObject(State->StopEvent, FailedWaitPauseMs) ==
                           WAIT_OBJECT_0) {
                    break;
                }
            }
            if (State->Terminated) {
                break;
            }
        }
    } catch (...) {
        // An error ends the body; the exit steps below still run.
    }
    std::optional<DWORD> Unused;
    if (Pending && !CancelAndCollect(Port, Wait, Unused)) {
        // The system still holds the overlapped block: keep the state, and the block and
        // its event with it, for good rather than free them under the system.
        [[maybe_unused]] auto* Abandoned = new std::shared_ptr<TState>(State);
    }
    ::PurgeComm(Port, PURGE_RXABORT | PURGE_RXCLEAR);
    Link.Release();
    State->MarkFinished();
}

}  // namespace zov
