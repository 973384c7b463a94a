// POSIX body of the event thread: poll on the port, a stop descriptor and a nudge
// descriptor; modem lines and error counters are sampled on a short period where the
// device has them, since TIOCMIWAIT would block without a way to stop it.
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>

#include "serial/c32thread.h"
#include "serial/comm_timeout.h"
#include "serial/line_watch.h"
#include "serial/port_link_posix.h"

namespace zov {

namespace {

// Period of looking at modem lines, error counters and input left unread by a dispatch.
constexpr int kSamplePeriodMs = 20;
// Bytes that a dispatch left unread are reported again after this pause.
constexpr auto kLeftOverPause = std::chrono::milliseconds(250);
// Pause after a hang-up, which poll keeps reporting, so that the thread does not spin.
constexpr int kHangUpPauseMs = 100;

int NewEventDescriptor() {
    const int Fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (Fd < 0) {
        throw std::system_error(errno, std::system_category(), "eventfd");
    }
    return Fd;
}

void Signal(int Fd) {
    const std::uint64_t One = 1;
    [[maybe_unused]] const auto Written = ::write(Fd, &One, sizeof One);
}

void Consume(int Fd) {
    std::uint64_t Value = 0;
    [[maybe_unused]] const auto Read = ::read(Fd, &Value, sizeof Value);
}

}  // namespace

struct TC32Thread::TState {
    TState(TUiThread& AUi, TPortLinkPtr ALink, std::uint32_t AMask, TCommEvent AOnCommEvent)
        : Ui(AUi), Link(std::move(ALink)), Mask(AMask), OnCommEvent(std::move(AOnCommEvent)) {}
    ~TState() {
        if (StopFd >= 0) {
            ::close(StopFd);
        }
        if (NudgeFd >= 0) {
            ::close(NudgeFd);
        }
    }

    TUiThread& Ui;
    TPortLinkPtr Link;
    const std::uint32_t Mask;
    const TCommEvent OnCommEvent;
    int StopFd = -1;
    int NudgeFd = -1;
    std::atomic<TC32Thread*> Owner{nullptr};  // null once the owner let go of a running body
    std::atomic<bool> Terminated{false};
    std::atomic<bool> TxEmpty{false};
    std::atomic<std::uint32_t> EventMask{0};

    mutable std::mutex FinishMutex;
    mutable std::condition_variable FinishSignal;
    bool Finished = false;
};

TC32Thread::TC32Thread(TUiThread& Ui, TPortLinkPtr Link, TC32EventType Events,
                       TCommEvent OnCommEvent)
    : FState(std::make_shared<TState>(Ui, std::move(Link), EventMaskOf(Events),
                                      std::move(OnCommEvent))) {
    FState->StopFd = NewEventDescriptor();
    FState->NudgeFd = NewEventDescriptor();
    FState->Owner = this;
    if (!FState->Link || !FState->Link->Acquire()) {
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor),
                                "the port is closed");
    }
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
    Signal(FState->StopFd);
}

void TC32Thread::Terminate() {
    FState->Terminated = true;
}

void TC32Thread::SignalTxEmpty() {
    FState->TxEmpty = true;
    Signal(FState->NudgeFd);
}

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
    const int Fd = Link.Fd();  // open for the whole body: it holds a use of the link
    TLineWatch Watch(State->Mask);
    auto LastDispatch = std::chrono::steady_clock::now();
    try {
        Watch.Sample({ReadModemLines(Fd), ReadLineCounters(Fd)});
        for (;;) {
            const bool Input = Watch.WatchInput();
            const bool Periodic =
                Watch.NeedsSampling() || (!Input && (State->Mask & kEvRxChar) != 0);
            const int Timeout = Periodic ? kSamplePeriodMs : CommTimeout.load();
            pollfd Fds[3] = {{State->StopFd, POLLIN, 0},
                             {Fd, static_cast<short>(Input ? POLLIN : 0), 0},
                             {State->NudgeFd, POLLIN, 0}};
            const int R = ::poll(Fds, 3, Timeout);
            if (R < 0 && errno != EINTR) {
                pollfd Stop = {State->StopFd, POLLIN, 0};
                ::poll(&Stop, 1, kHangUpPauseMs);
            }
            // A stop wins over a port event that came at the same time.
            if (Fds[0].revents & POLLIN) {
                break;
            }
            // A hung-up line stays "ready" for poll; once its last bytes are taken, pause.
            const bool HungUp = (Fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            if (HungUp && BytesWaiting(Fd) == 0) {
                pollfd Stop = {State->StopFd, POLLIN, 0};
                if (::poll(&Stop, 1, kHangUpPauseMs) > 0) {
                    break;
                }
            }
            if (Fds[2].revents & POLLIN) {
                Consume(State->NudgeFd);
            }
            std::uint32_t Events = 0;
            if (State->TxEmpty.exchange(false)) {
                Events |= kEvTxEmpty & State->Mask;
            }
            if (State->Mask & kEvRxChar) {
                const bool Overdue =
                    std::chrono::steady_clock::now() - LastDispatch >= kLeftOverPause;
                Events |= Watch.InputSeen(BytesWaiting(Fd), Overdue);
            }
            if (Watch.NeedsSampling()) {
                Events |= Watch.Sample({ReadModemLines(Fd), ReadLineCounters(Fd)});
            }
            if (Events != 0) {
                State->EventMask = Events;
                const std::int32_t Before = BytesWaiting(Fd);
                const std::uint64_t TakenBefore = Link.BytesTaken();
                State->Ui.RunAndWait([&State, Events] {
                    TC32Thread* Owner = State->Owner;
                    if (Owner && State->OnCommEvent) {
                        State->OnCommEvent(*Owner, Events);
                    }
                });
                const auto Taken = static_cast<std::int32_t>(std::min<std::uint64_t>(
                    Link.BytesTaken() - TakenBefore, std::numeric_limits<std::int32_t>::max()));
                Watch.AfterDispatch(Before, Taken, BytesWaiting(Fd));
                LastDispatch = std::chrono::steady_clock::now();
            }
            if (State->Terminated) {
                break;
            }
        }
    } catch (...) {
        // An error ends the body; the exit steps below still run.
    }
    ::tcflush(Fd, TCIFLUSH);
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
