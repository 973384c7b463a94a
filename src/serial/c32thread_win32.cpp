// Win32 body of the event thread: an overlapped WaitCommEvent and the stop event, waited
// for together; the stop event comes first, so a stop wins over a port event.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "serial/c32thread.h"
#include "serial/comm_timeout.h"
#include "serial/port_link_win32.h"

namespace zov {

namespace {

// Pause after a line-event wait that failed, so that a broken line does not spin the thread.
constexpr DWORD kFailedWaitPauseMs = 100;

[[noreturn]] void ThrowLastError(const char* Operation) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), Operation);
}

}  // namespace

struct TC32Thread::TState {
    TState(TUiThread& AUi, TPortLinkPtr ALink, std::uint32_t AMask, TCommEvent AOnCommEvent)
        : Ui(AUi), Link(std::move(ALink)), Mask(AMask), OnCommEvent(std::move(AOnCommEvent)) {}
    ~TState() {
        if (StopEvent != nullptr) {
            ::CloseHandle(StopEvent);
        }
        if (Wait.hEvent != nullptr) {
            ::CloseHandle(Wait.hEvent);
        }
    }

    TUiThread& Ui;
    TPortLinkPtr Link;
    const std::uint32_t Mask;
    const TCommEvent OnCommEvent;
    HANDLE StopEvent = nullptr;
    // The line-event wait: the system writes WaitMask and signals Wait.hEvent, possibly
    // after the body has left, so both live as long as the state.
    OVERLAPPED Wait{};
    DWORD WaitMask = 0;
    std::atomic<TC32Thread*> Owner{nullptr};  // null once the owner let go of a running body
    std::atomic<bool> Terminated{false};
    std::atomic<std::uint32_t> EventMask{0};

    mutable std::mutex FinishMutex;
    mutable std::condition_variable FinishSignal;
    bool Finished = false;
};

TC32Thread::TC32Thread(TUiThread& Ui, TPortLinkPtr Link, TC32EventType Events,
                       TCommEvent OnCommEvent)
    : FState(std::make_shared<TState>(Ui, std::move(Link), EventMaskOf(Events),
                                      std::move(OnCommEvent))) {
    FState->StopEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (FState->StopEvent == nullptr) {
        ThrowLastError("CreateEventA");
    }
    FState->Wait.hEvent = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (FState->Wait.hEvent == nullptr) {
        ThrowLastError("CreateEventA");
    }
    FState->Owner = this;
    if (!FState->Link || !FState->Link->Acquire()) {
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor),
                                "the port is closed");
    }
    ::SetCommMask(FState->Link->Handle(), FState->Mask);
    try {
        FThread = std::thread(&TC32Thread::Body, FState);
    } catch (...) {
        FState->Link->Release();
        throw;
    }
}

TC32Thread::~TC32Thread() {
    FState->Owner = nullptr;
    if (!FThread.joinable()) {
        return;
    }
    if (Finished()) {
        FThread.join();
        return;
    }
    SignalStop();
    Terminate();
    FThread.detach();  // the body holds its own share of the state
}

void TC32Thread::SignalStop() {
    ::SetEvent(FState->StopEvent);
}

void TC32Thread::Terminate() {
    FState->Terminated = true;
}

// The system reports the transmitter-empty event itself.
void TC32Thread::SignalTxEmpty() {}

bool TC32Thread::Finished() const {
    std::lock_guard Lock(FState->FinishMutex);
    return FState->Finished;
}

bool TC32Thread::WaitFinished(std::chrono::milliseconds Limit) const {
    std::unique_lock Lock(FState->FinishMutex);
    return FState->FinishSignal.wait_for(Lock, Limit, [&] { return FState->Finished; });
}

std::uint32_t TC32Thread::WaitMask() const {
    return FState->Mask;
}

std::uint32_t TC32Thread::EventMask() const {
    return FState->EventMask;
}

void TC32Thread::Body(const std::shared_ptr<TState>& State) {
    TPortLink& Link = *State->Link;
    const HANDLE Port = Link.Handle();  // open for the whole body: it holds a use of the link
    OVERLAPPED& Wait = State->Wait;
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
                } else if (::WaitForSingleObject(State->StopEvent, kFailedWaitPauseMs) ==
                           WAIT_OBJECT_0) {
                    break;
                } else {
                    continue;
                }
            }
            const DWORD Woken =
                ::WaitForMultipleObjects(2, Waits, FALSE, static_cast<DWORD>(CommTimeout.load()));
            if (Woken == WAIT_OBJECT_0) {
                break;
            }
            if (Woken == WAIT_OBJECT_0 + 1) {
                Pending = false;
                DWORD Unused = 0;
                if (::GetOverlappedResult(Port, &Wait, &Unused, FALSE)) {
                    const std::uint32_t Events = State->WaitMask;
                    State->EventMask = Events;
                    State->Ui.RunAndWait([&State, Events] {
                        TC32Thread* Owner = State->Owner;
                        if (Owner && State->OnCommEvent) {
                            State->OnCommEvent(*Owner, Events);
                        }
                    });
                } else if (::WaitForSingleObject(State->StopEvent, kFailedWaitPauseMs) ==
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
    {
        std::lock_guard Lock(State->FinishMutex);
        State->Finished = true;
    }
    State->FinishSignal.notify_all();
    // Wakes a Disconnect that waits on the user interface thread while serving.
    State->Ui.Post([] {});
}

}  // namespace zov
