// A simulated ZOV-100 on a pseudo-terminal, played by its own thread until stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "zovsim/pty_line.h"
#include "zovsim/request_counter.h"
#include "zovsim/sim_device.h"
#include "zovsim/sim_line.h"
#include "zovsim/sim_options.h"
#include "zovsim/sim_report.h"

namespace zov {

class TSimulator {
  public:
    // Opens the line at once, so that PortPath() is known before Start().
    explicit TSimulator(TSimOptions Options);
    ~TSimulator();
    TSimulator(const TSimulator&) = delete;
    TSimulator& operator=(const TSimulator&) = delete;

    std::string PortPath() const { return FPortPath; }
    void Start();
    // Idempotent; returns once the thread has ended.
    void Stop();

    TSimReport Report() const;
    TSimMemoryBytes Memory() const;
    THexImage WrittenRuns() const;
    bool HungUp() const;

    // Takes the board off the line, the port staying: what arrives is dropped unanswered.
    void Pull();
    // Puts a fresh board on the line: running firmware, blank memory, an empty report.
    void PutOnFresh();
    // Version requests that came to the port since the board was taken off.
    int RequestsWhilePulled() const;
    // True once every answer made so far has been written to the port.
    bool AllAnswersWritten() const;

    // True once the final command has been acknowledged (or received, when silent).
    bool WaitFinal(std::chrono::milliseconds Timeout) const;
    // Waits until Done holds for the report. Without a line time, a delay or a held
    // answer, the answers to what the report shows have been written to the port by then.
    bool WaitReport(const std::function<bool(const TSimReport&)>& Done,
                    std::chrono::milliseconds Timeout) const;
    // True once the line has been hung up (--hangup-after-record).
    bool WaitHungUp(std::chrono::milliseconds Timeout) const;

  private:
    using TSteadyClock = std::chrono::steady_clock;
    struct TPending {
        TSteadyClock::time_point Due;
        std::vector<std::uint8_t> Bytes;
        bool HangUpAfter = false;
    };

    void Run();
    int PollTimeout(TSteadyClock::time_point Now) const;
    void ReadLine(TSteadyClock::time_point Now);
    // Moves bytes along: arrived ones to the device, its due answers onto the line, and
    // what the line has delivered to the port.
    void Advance(TSteadyClock::time_point Now);
    void WriteDelivered(TSteadyClock::time_point Now);
    void HangUpWhenRead(TSteadyClock::time_point Now);

    TSimOptions FOptions;
    TPtyLine FLine;
    std::string FPortPath;
    int FStopFd = -1;
    std::thread FThread;

    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    TSimDevice FDevice;
    TSimLine FWire;
    // Answers not yet on the line, in the order of their due times.
    std::deque<TPending> FPending;
    // Delivered by the line, not yet taken by the port.
    std::vector<std::uint8_t> FUnwritten;
    // Counts of answer bytes put on the line and written to the port; the line is hung
    // up once the bytes up to FHangUpMark have been written.
    std::uint64_t FOnLine = 0;
    std::uint64_t FWritten = 0;
    std::optional<std::uint64_t> FHangUpMark;
    bool FHungUp = false;
    bool FPulled = false;
    TRequestCounter FRequestsWhilePulled;
    // A hang-up waits until the programmer has read the last answer (a closing master
    // drops what the port still holds): not before the earliest time, by which the
    // answer has reached the port's queue, and not after the deadline.
    std::optional<TSteadyClock::time_point> FHangUpEarliest;
    TSteadyClock::time_point FHangUpDeadline{};
    // When the master reports a hang-up without data, it is looked at again only after
    // a pause, so that a vanished peer never makes the loop spin.
    TSteadyClock::time_point FQuietUntil{};
};

}  // namespace zov
