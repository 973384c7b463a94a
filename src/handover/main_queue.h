// The user interface thread of the command-line tools and the tests: a plain queue that
// the constructing thread serves. The windows use the toolkit's own loop instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "handover/ui_thread.h"

namespace zov {

class TMainQueue final : public TUiThread {
  public:
    // The constructing thread becomes the user interface thread.
    TMainQueue();
    // Serves what is still queued, so that no thread stays blocked in RunAndWait, and
    // waits until every such thread has left.
    ~TMainQueue() override;

    TMainQueue(const TMainQueue&) = delete;
    TMainQueue& operator=(const TMainQueue&) = delete;

    void RunAndWait(const std::function<void()>& Routine) override;
    void Post(std::function<void()> Routine) override;
    void WaitServing(const std::function<bool()>& Done) override;
    bool IsUiThread() const override;

    // Done() is looked at no less often than this while nothing is queued.
    static constexpr std::chrono::milliseconds kDonePollPeriod{20};

    // The tools' main loop: serves hand-overs until Done() or until Limit has passed.
    // Done is looked at after every served routine and at least every Poll. Returns
    // whether Done() became true.
    bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit,
                  std::chrono::milliseconds Poll = kDonePollPeriod);

    // Runs every routine queued so far; returns how many ran.
    std::size_t ServePending();

    // Routines queued and not yet run.
    std::size_t Pending() const;

  private:
    struct TItem {
        std::function<void()> Routine;
        bool Finished = false;
    };

    bool ServeOne();
    // Serves until Done() or the deadline; a deadline of max() means no limit.
    bool Serve(const std::function<bool()>& Done, std::chrono::steady_clock::time_point Deadline,
               std::chrono::milliseconds Poll);

    const std::thread::id FUiThread;
    mutable std::mutex FMutex;
    std::condition_variable FQueued;
    std::condition_variable FFinished;
    std::condition_variable FLeft;  // the last caller has left RunAndWait
    int FCallers = 0;               // threads inside RunAndWait
    std::deque<std::shared_ptr<TItem>> FItems;
};

}  // namespace zov
