/*
 * Plays the device on a pseudo-terminal from one thread. Run sleeps in poll on the port and a stop
 * descriptor, then makes one pass: ReadLine takes bytes in, Advance carries them through the line
 * model to the device and queues its answers by due time, WriteDelivered hands the port what the
 * line has let through, and HangUpWhenRead closes the line when a hang-up is under way. The public
 * methods run on other threads and share this state under FMutex; FChanged is notified after a
 * pass so that waiters test their condition again.
 */
#include "zovsim/simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace zov {

namespace {
// The pause is for a port that reports an error or has no one on it; the three values below time
// the device's own hang-up.
constexpr auto kHangupPause = std::chrono::milliseconds(50);
constexpr auto kHangUpSettle = std::chrono::milliseconds(20);
constexpr auto kHangUpLinger = std::chrono::milliseconds(500);
constexpr auto kHangUpCheck = std::chrono::milliseconds(5);
}  // namespace

// Members are built in the order of their declaration: FOptions before the device and wire that
// use it, FLine before the path read from it.
TSimulator::TSimulator(TSimOptions Options)
    : FOptions(std::move(Options)),
      FPortPath(FLine.PortPath()),
      FDevice(FOptions),
      FWire(FOptions.Baud, FOptions.Latency, TSteadyClock::now()) {
    // Non-blocking, so that neither the write nor the read in Stop() can hang.
    FStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FStopFd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create a stop descriptor");
    }
}

TSimulator::~TSimulator() {
    // The thread must end first: it polls FStopFd, and destroying a joinable std::thread
    // terminates the program.
    Stop();
    close(FStopFd);
}

void TSimulator::Start() {
    // A thread whose Run has returned by itself is still joinable, so Stop() has to come before
    // another Start().
    if (FThread.joinable()) {
        throw std::logic_error("the simulator is already running");
    }
    FThread = std::thread([this] { Run(); });
}

void TSimulator::Stop() {
    if (!FThread.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    // The descriptor is a counter: a write can only fail if it overflowed, which it cannot.
    [[maybe_unused]] const auto written = write(FStopFd, &one, sizeof one);
    // Joined without FMutex, which the thread needs to finish its pass; holding it here would
    // deadlock.
    FThread.join();
    // Consumed, so that a later Start() runs until the next Stop().
    std::uint64_t count = 0;
    [[maybe_unused]] const auto consumed = read(FStopFd, &count, sizeof count);
}

TSimReport TSimulator::Report() const {
    std::lock_guard lock(FMutex);
    return FDevice.Report();
}

TSimMemoryBytes TSimulator::Memory() const {
    std::lock_guard lock(FMutex);
    return FDevice.Memory().Bytes();
}

THexImage TSimulator::WrittenRuns() const {
    std::lock_guard lock(FMutex);
    return FDevice.Memory().WrittenRuns();
}

bool TSimulator::HungUp() const {
    std::lock_guard lock(FMutex);
    return FHungUp;
}

void TSimulator::Pull() {
    std::lock_guard lock(FMutex);
    FPulled = true;
    FRequestsWhilePulled.Reset();
    FPending.clear();
    FUnwritten.clear();
}

int TSimulator::RequestsWhilePulled() const {
    std::lock_guard lock(FMutex);
    return FRequestsWhilePulled.Count();
}

// FLine stays open, so the programmer keeps the same port path.
void TSimulator::PutOnFresh() {
    {
        std::lock_guard lock(FMutex);
        FDevice = TSimDevice(FOptions);
        FWire = TSimLine(FOptions.Baud, FOptions.Latency, TSteadyClock::now());
        FPending.clear();
        FUnwritten.clear();
        FPulled = false;
    }
    FChanged.notify_all();
}

bool TSimulator::AllAnswersWritten() const {
    std::lock_guard lock(FMutex);
    // An answer waits first for its due time, then on the line, then for room in the port.
    return FPending.empty() && !FWire.NextDue() && FUnwritten.empty();
}

bool TSimulator::WaitFinal(std::chrono::milliseconds Timeout) const {
    return WaitReport([](const TSimReport& Report) { return Report.Final; }, Timeout);
}

bool TSimulator::WaitReport(const std::function<bool(const TSimReport&)>& Done,
                            std::chrono::milliseconds Timeout) const {
    std::unique_lock lock(FMutex);
    // Done runs with FMutex held, so it must not call a method of this object that locks it.
    return FChanged.wait_for(lock, Timeout, [&] { return Done(FDevice.Report()); });
}

bool TSimulator::WaitHungUp(std::chrono::milliseconds Timeout) const {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, Timeout, [&] { return FHungUp; });
}

// The caller holds FMutex. The result is the time to the earliest event, or -1 to sleep until a
// descriptor wakes the poll.
int TSimulator::PollTimeout(TSteadyClock::time_point Now) const {
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    TSteadyClock::time_point wake = TSteadyClock::time_point::max();
    if (!FPending.empty()) {
        wake = FPending.front().Due;
    }
    if (const auto onLine = FWire.NextDue()) {
        wake = std::min(wake, *onLine);
    }
    if (FQuietUntil > Now) {
        wake = std::min(wake, FQuietUntil);
    }
    if (FHangUpEarliest) {
        wake = std::min(wake, Now + kHangUpCheck);
    }
    if (wake == TSteadyClock::time_point::max()) {
        return -1;
    }
    if (wake <= Now) {
        return 0;
    }
    // Rounded up: 0.4 ms becomes 1, where 0 would make the loop spin until the event is due.
    return static_cast<int>(ceil<milliseconds>(wake - Now).count());
}

void TSimulator::Run() {
    for (;;) {
        std::array<pollfd, 2> fds{};
        fds[0] = {FStopFd, POLLIN, 0};
        nfds_t count = 1;
        int timeout = -1;
        {
            std::lock_guard lock(FMutex);
            const auto now = TSteadyClock::now();
            timeout = PollTimeout(now);
            // A closed or quiet port is left out of the poll by keeping count at 1.
            if (!FHungUp && now >= FQuietUntil) {
                short events = POLLIN;
                // Asked for only with bytes to write, since a port with room would end each poll
                // at once.
                if (!FUnwritten.empty()) {
                    events |= POLLOUT;
                }
                fds[1] = {FLine.MasterFd(), events, 0};
                count = 2;
            }
        }
        // Polled without the lock, so that the public methods can get in while the thread sleeps.
        const int ready = poll(fds.data(), count, timeout);
        if (ready < 0 && errno != EINTR) {
            return;  // poll fails only on bad arguments; nothing to play on
        }
        if (fds[0].revents != 0) {
            return;
        }
        {
            std::lock_guard lock(FMutex);
            const auto now = TSteadyClock::now();
            // Data is taken before a hang-up is heeded, so that bytes sent just before it still
            // count.
            if (count == 2 && (fds[1].revents & POLLIN) != 0) {
                ReadLine(now);
            } else if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR)) != 0) {
                FQuietUntil = now + kHangupPause;
            }
            // The order lets an answer without delay pass from device to port under one lock,
            // before a waiter can see the report that goes with it.
            Advance(now);
            WriteDelivered(now);
            HangUpWhenRead(now);
        }
        FChanged.notify_all();
    }
}

void TSimulator::ReadLine(TSteadyClock::time_point Now) {
    std::array<std::uint8_t, 512> chunk{};
    for (;;) {
        const ssize_t got = read(FLine.MasterFd(), chunk.data(), chunk.size());
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && errno != EAGAIN) {
                FQuietUntil = Now + kHangupPause;  // EIO: no one holds the port
            }
            return;
        }
        if (FPulled) {
            // No board behind the port: nothing is answered, the probes are counted.
            FRequestsWhilePulled.Feed(chunk.data(), static_cast<std::size_t>(got));
            continue;
        }
        FWire.FromProgrammer(chunk.data(), static_cast<std::size_t>(got), Now);
    }
}

void TSimulator::Advance(TSteadyClock::time_point Now) {
    const std::vector<std::uint8_t> arrived = FWire.ArrivedAtDevice(Now);
    if (!arrived.empty()) {
        for (TSimAnswer& answer : FDevice.Receive(arrived.data(), arrived.size(), Now)) {
            // With a ReplyDelay of 100 ms and an answer delay of 50, the answer is due at 150 ms;
            // it goes behind one already due at 150 and ahead of one due at 160.
            const TSteadyClock::time_point due = Now + FOptions.ReplyDelay + answer.Delay;
            // Behind the answers due no later, so that one late answer holds back no other.
            const auto at =
                std::upper_bound(FPending.begin(), FPending.end(), due,
                                 [](TSteadyClock::time_point Due, const TPending& Pending) {
                                     return Due < Pending.Due;
                                 });
            FPending.insert(at, {due, std::move(answer.Bytes), answer.HangUpAfter});
        }
    }
    while (!FHangUpMark && !FPending.empty() && FPending.front().Due <= Now) {
        TPending& front = FPending.front();
        FWire.FromDevice(front.Bytes, front.Due);
        FOnLine += front.Bytes.size();
        if (front.HangUpAfter) {
            // Taken after the addition, so that it covers the answer's last byte: with 30 bytes
            // before and 6 in this answer, the mark is 36. Clearing the queue drops the later
            // answers and ends the life of front, hence the break.
            FHangUpMark = FOnLine;
            FPending.clear();
            break;
        }
        FPending.pop_front();
    }
    const std::vector<std::uint8_t> delivered = FWire.DeliveredToProgrammer(Now);
    FUnwritten.insert(FUnwritten.end(), delivered.begin(), delivered.end());
}

void TSimulator::WriteDelivered(TSteadyClock::time_point Now) {
    while (!FHungUp && !FHangUpEarliest && !FUnwritten.empty()) {
        const ssize_t sent = write(FLine.MasterFd(), FUnwritten.data(), FUnwritten.size());
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                FQuietUntil = Now + kHangupPause;
            }
            return;  // full: POLLOUT brings us back
        }
        // The port may take only part: if 10 of 16 bytes went, the other 6 stay at the front for
        // the next turn.
        FUnwritten.erase(FUnwritten.begin(), FUnwritten.begin() + sent);
        FWritten += static_cast<std::uint64_t>(sent);
        if (FHangUpMark && FWritten >= *FHangUpMark) {
            FHangUpEarliest = Now + kHangUpSettle;
            FHangUpDeadline = Now + kHangUpLinger;
        }
    }
}

void TSimulator::HangUpWhenRead(TSteadyClock::time_point Now) {
    if (!FHangUpEarliest || Now < *FHangUpEarliest) {
        return;
    }
    // With the last byte written at 0 ms, the queue is looked at from 20 ms on; a programmer that
    // never reads delays the close only until about 500 ms.
    if (FLine.UnreadByPort() == 0 || Now >= FHangUpDeadline) {
        FLine.Close();
        FHungUp = true;
        FHangUpEarliest.reset();
    }
}

}  // namespace zov
