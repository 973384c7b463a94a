// Linux body of the event thread: poll on the port, a stop descriptor and a nudge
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
#include <limits>
#include <system_error>

#include "serial/c32thread_state.h"
#include "serial/comm_timeout.h"
#include "serial/line_watch.h"
#include "serial/port_link_linux.h"

namespace zov {

namespace {

// Period of looking at modem lines, error counters and input left unread by a dispatch.
constexpr int kSamplePeriodMs = 20;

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

struct TC32Thread::TState final : TC32ThreadState {
    using TC32ThreadState::TC32ThreadState;
    ~TState() override {
        if (StopFd >= 0) {
            ::close(StopFd);
        }
        if (NudgeFd >= 0) {
            ::close(NudgeFd);
        }
    }

    void WakeToStop() override { Signal(StopFd); }
    void WakeForTxEmpty() override {
        TxEmpty = true;
        Signal(NudgeFd);
    }

    int StopFd = -1;
    int NudgeFd = -1;
    std::atomic<bool> TxEmpty{false};
};

TC32Thread::TC32Thread(TUiThread& Ui, TPortLinkPtr Link, TC32EventType Events,
                       TCommEvent OnCommEvent) {
    const auto State =
        std::make_shared<TState>(Ui, std::move(Link), EventMaskOf(Events), std::move(OnCommEvent));
    State->StopFd = NewEventDescriptor();
    State->NudgeFd = NewEventDescriptor();
    FState = State;
    FThread = StartC32Body(*this, State, &TC32Thread::Body, [] {});
}

void TC32Thread::Body(const std::shared_ptr<TState>& State) {
    TPortLink& Link = *State->Link;
    const int Fd = Link.Fd();  // open for the whole body: it holds a use of the link
    TLineWatch Watch(State->Mask);
    // Other events (every write's transmit-empty) do not count: they read nothing.
    auto LastInputDispatch = std::chrono::steady_clock::now();
    // Also after a hang-up, which poll keeps reporting.
    const int FailedWaitPauseMs = static_cast<int>(Link.Intervals.FailedWaitPause.count());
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
            int R = 0;
            {
                const TWaitMark Waiting(Link);
                R = ::poll(Fds, 3, Timeout);
            }
            if (R < 0 && errno != EINTR) {
                pollfd Stop = {State->StopFd, POLLIN, 0};
                ::poll(&Stop, 1, FailedWaitPauseMs);
            }
            // A stop wins over a port event that came at the same time.
            if (Fds[0].revents & POLLIN) {
                break;
            }
            // A hung-up line stays "ready" for poll; once its last bytes are taken, pause.
            const bool HungUp = (Fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            if (HungUp && BytesWaiting(Fd) == 0) {
                pollfd Stop = {State->StopFd, POLLIN, 0};
                if (::poll(&Stop, 1, FailedWaitPauseMs) > 0) {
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
                const bool Overdue = std::chrono::steady_clock::now() - LastInputDispatch >=
                                     Link.Intervals.LeftOverPause;
                Events |= Watch.InputSeen(BytesWaiting(Fd), Overdue);
            }
            if (Watch.NeedsSampling()) {
                Events |= Watch.Sample({ReadModemLines(Fd), ReadLineCounters(Fd)});
            }
            if (Events != 0) {
                const std::uint64_t TakenBefore = Link.BytesTaken();
                State->HandOver(Events);
                const auto Taken = static_cast<std::int32_t>(std::min<std::uint64_t>(
                    Link.BytesTaken() - TakenBefore, std::numeric_limits<std::int32_t>::max()));
                Watch.AfterDispatch(Taken, BytesWaiting(Fd));
                if (Events & kEvRxChar) {
                    LastInputDispatch = std::chrono::steady_clock::now();
                }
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
    State->MarkFinished();
}

}  // namespace zov
