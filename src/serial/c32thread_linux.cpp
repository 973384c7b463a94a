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
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        throw std::system_error(errno, std::system_category(), "eventfd");
    }
    return fd;
}

void Signal(int Fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(Fd, &one, sizeof one);
}

void Consume(int Fd) {
    std::uint64_t value = 0;
    [[maybe_unused]] const auto read = ::read(Fd, &value, sizeof value);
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
    const auto state =
        std::make_shared<TState>(Ui, std::move(Link), EventMaskOf(Events), std::move(OnCommEvent));
    state->StopFd = NewEventDescriptor();
    state->NudgeFd = NewEventDescriptor();
    FState = state;
    FThread = StartC32Body(*this, state, &TC32Thread::Body, [] {});
}

void TC32Thread::Body(const std::shared_ptr<TState>& State) {
    TPortLink& link = *State->Link;
    const int fd = link.Fd();  // open for the whole body: it holds a use of the link
    TLineWatch watch(State->Mask);
    // Other events (every write's transmit-empty) do not count: they read nothing.
    auto lastInputDispatch = std::chrono::steady_clock::now();
    // Also after a hang-up, which poll keeps reporting.
    const int failedWaitPauseMs = static_cast<int>(link.Intervals.FailedWaitPause.count());
    try {
        watch.Sample({ReadModemLines(fd), ReadLineCounters(fd)});
        for (;;) {
            const bool input = watch.WatchInput();
            const bool periodic =
                watch.NeedsSampling() || (!input && (State->Mask & kEvRxChar) != 0);
            const int timeout = periodic ? kSamplePeriodMs : CommTimeout.load();
            pollfd fds[3] = {{State->StopFd, POLLIN, 0},
                             {fd, static_cast<short>(input ? POLLIN : 0), 0},
                             {State->NudgeFd, POLLIN, 0}};
            int r = 0;
            {
                const TWaitMark waiting(link);
                r = ::poll(fds, 3, timeout);
            }
            if (r < 0 && errno != EINTR) {
                pollfd stop = {State->StopFd, POLLIN, 0};
                ::poll(&stop, 1, failedWaitPauseMs);
            }
            // A stop wins over a port event that came at the same time.
            if (fds[0].revents & POLLIN) {
                break;
            }
            // A hung-up line stays "ready" for poll; once its last bytes are taken, pause.
            const bool hungUp = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            if (hungUp && BytesWaiting(fd) == 0) {
                pollfd stop = {State->StopFd, POLLIN, 0};
                if (::poll(&stop, 1, failedWaitPauseMs) > 0) {
                    break;
                }
            }
            if (fds[2].revents & POLLIN) {
                Consume(State->NudgeFd);
            }
            std::uint32_t events = 0;
            if (State->TxEmpty.exchange(false)) {
                events |= kEvTxEmpty & State->Mask;
            }
            if (State->Mask & kEvRxChar) {
                const bool overdue = std::chrono::steady_clock::now() - lastInputDispatch >=
                                     link.Intervals.LeftOverPause;
                events |= watch.InputSeen(BytesWaiting(fd), overdue);
            }
            if (watch.NeedsSampling()) {
                events |= watch.Sample({ReadModemLines(fd), ReadLineCounters(fd)});
            }
            if (events != 0) {
                const std::uint64_t takenBefore = link.BytesTaken();
                State->HandOver(events);
                const auto taken = static_cast<std::int32_t>(std::min<std::uint64_t>(
                    link.BytesTaken() - takenBefore, std::numeric_limits<std::int32_t>::max()));
                watch.AfterDispatch(taken, BytesWaiting(fd));
                if (events & kEvRxChar) {
                    lastInputDispatch = std::chrono::steady_clock::now();
                }
            }
            if (State->Terminated) {
                break;
            }
        }
    } catch (...) {
        // An error ends the body; the exit steps below still run.
    }
    ::tcflush(fd, TCIFLUSH);
    link.Release();
    State->MarkFinished();
}

}  // namespace zov
