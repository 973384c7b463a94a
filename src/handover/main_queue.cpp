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
    std::unique_lock Lock(FMutex);
    for (;;) {
        Lock.unlock();
        ServePending();
        Lock.lock();
        if (FCallers == 0) {
            return;
        }
        // A routine queued meanwhile is served on the next round.
        FLeft.wait_for(Lock, kDonePollPeriod, [&] { return FCallers == 0; });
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
    auto Item = std::make_shared<TItem>();
    Item->Routine = Routine;
    std::unique_lock Lock(FMutex);
    FItems.push_back(Item);
    ++FCallers;
    // Notified after unlocking: woken while the lock is still held, the user interface
    // thread would block on it at once and need a second wake-up.
    Lock.unlock();
    FQueued.notify_all();
    Lock.lock();
    FFinished.wait(Lock, [&] { return Item->Finished; });
    if (--FCallers == 0) {
        FLeft.notify_all();
    }
}

void TMainQueue::Post(std::function<void()> Routine) {
    auto Item = std::make_shared<TItem>();
    Item->Routine = std::move(Routine);
    std::lock_guard Lock(FMutex);
    FItems.push_back(std::move(Item));
    // Under the lock: the poster may be a thread on its way out, with nothing keeping the
    // queue alive once the lock is released.
    FQueued.notify_all();
}

bool TMainQueue::ServeOne() {
    std::shared_ptr<TItem> Item;
    {
        std::lock_guard Lock(FMutex);
        if (FItems.empty()) {
            return false;
        }
        Item = std::move(FItems.front());
        FItems.pop_front();
    }
    RunGuarded(Item->Routine);
    {
        std::lock_guard Lock(FMutex);
        Item->Finished = true;
    }
    FFinished.notify_all();
    return true;
}

std::size_t TMainQueue::ServePending() {
    std::size_t Count = 0;
    if (!IsUiThread()) {
        return Count;
    }
    while (ServeOne()) {
        ++Count;
    }
    return Count;
}

std::size_t TMainQueue::Pending() const {
    std::lock_guard Lock(FMutex);
    return FItems.size();
}

bool TMainQueue::Serve(const std::function<bool()>& Done,
                       std::chrono::steady_clock::time_point Deadline,
                       std::chrono::milliseconds Poll) {
    const bool Serving = IsUiThread();
    for (;;) {
        if (Done()) {
            return true;
        }
        if (Serving && ServeOne()) {
            continue;
        }
        const auto Now = std::chrono::steady_clock::now();
        if (Now >= Deadline) {
            return false;
        }
        const auto Pause = std::min<std::chrono::steady_clock::duration>(Poll, Deadline - Now);
        std::unique_lock Lock(FMutex);
        // Away from the user interface thread nothing can be served: only Done() is watched.
        FQueued.wait_for(Lock, Pause, [&] { return Serving && !FItems.empty(); });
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
