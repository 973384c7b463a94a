#include "handover/main_queue.h"

#include "handover/run_guarded.h"

#include <algorithm>

namespace zov {

TMainQueue::TMainQueue() : FUiThread(std::this_thread::get_id()) {}

TMainQueue::~TMainQueue() {
    if (!IsUiThread()) {
        return;
    }
    // A caller of RunAndWait still uses the queue once its routine has run: wait until
    // every caller has left.
    std::unique_lock lock(FMutex);
    for (;;) {
        lock.unlock();
        ServePending();
        lock.lock();
        if (FCallers == 0) {
            return;
        }
        // A routine queued meanwhile is served on the next round.
        FLeft.wait_for(lock, kDonePollPeriod, [&] { return FCallers == 0; });
    }
}

bool TMainQueue::IsUiThread() const {
    return std::this_thread::get_id() == FUiThread;
}

void TMainQueue::RunAndWait(const std::function<void()>& Routine) {
    if (IsUiThread()) {
        RunGuarded(Routine);
        return;
    }
    auto item = std::make_shared<TItem>();
    item->Routine = Routine;
    std::unique_lock lock(FMutex);
    FItems.push_back(item);
    ++FCallers;
    // Notified after unlocking: woken while the lock is still held, the user interface
    // thread would block on it at once and need a second wake-up.
    lock.unlock();
    FQueued.notify_all();
    lock.lock();
    FFinished.wait(lock, [item] { return item->Finished; });
    if (--FCallers == 0) {
        FLeft.notify_all();
    }
}

void TMainQueue::Post(std::function<void()> Routine) {
    auto item = std::make_shared<TItem>();
    item->Routine = std::move(Routine);
    std::lock_guard lock(FMutex);
    FItems.push_back(std::move(item));
    // Under the lock: the poster may be a thread on its way out, with nothing keeping the
    // queue alive once the lock is released.
    FQueued.notify_all();
}

bool TMainQueue::ServeOne() {
    std::shared_ptr<TItem> item;
    {
        std::lock_guard lock(FMutex);
        if (FItems.empty()) {
            return false;
        }
        item = std::move(FItems.front());
        FItems.pop_front();
    }
    RunGuarded(item->Routine);
    {
        std::lock_guard lock(FMutex);
        item->Finished = true;
    }
    FFinished.notify_all();
    return true;
}

std::size_t TMainQueue::ServePending() {
    std::size_t count = 0;
    if (!IsUiThread()) {
        return count;
    }
    while (ServeOne()) {
        ++count;
    }
    return count;
}

std::size_t TMainQueue::Pending() const {
    std::lock_guard lock(FMutex);
    return FItems.size();
}

bool TMainQueue::Serve(const std::function<bool()>& Done,
                       std::chrono::steady_clock::time_point Deadline,
                       std::chrono::milliseconds Poll) {
    const bool serving = IsUiThread();
    for (;;) {
        if (Done()) {
            return true;
        }
        if (serving && ServeOne()) {
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= Deadline) {
            return false;
        }
        const auto pause = std::min<std::chrono::steady_clock::duration>(Poll, Deadline - now);
        std::unique_lock lock(FMutex);
        // Away from the user interface thread nothing can be served: only Done() is watched.
        FQueued.wait_for(lock, pause, [&] { return serving && !FItems.empty(); });
    }
}

void TMainQueue::WaitServing(const std::function<bool()>& Done) {
    Serve(Done, std::chrono::steady_clock::time_point::max(), kDonePollPeriod);
}

bool TMainQueue::RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit,
                          std::chrono::milliseconds Poll) {
    return Serve(Done, std::chrono::steady_clock::now() + Limit, Poll);
}

}  // namespace zov
