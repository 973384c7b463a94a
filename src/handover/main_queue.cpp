#include "handover/main_queue.h"

#include <algorithm>

namespace zov {

namespace {
// Done() is looked at no less often than this while nothing is queued.
constexpr std::chrono::milliseconds kDonePollPeriod{20};
}  // namespace

TMainQueue::TMainQueue() : FUiThread(std::this_thread::get_id()) {}

TMainQueue::~TMainQueue() {
    if (IsUiThread()) {
        ServePending();
    }
}

bool TMainQueue::IsUiThread() const {
    return std::this_thread::get_id() == FUiThread;
}

void TMainQueue::RunGuarded(const std::function<void()>& Routine) {
    // A failing routine must not take the loop down with it, as in the toolkit's dispatch.
    try {
        if (Routine) {
            Routine();
        }
    } catch (...) {
    }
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
    FQueued.notify_all();
    FFinished.wait(Lock, [&] { return Item->Finished; });
}

void TMainQueue::Post(std::function<void()> Routine) {
    auto Item = std::make_shared<TItem>();
    Item->Routine = std::move(Routine);
    std::lock_guard Lock(FMutex);
    FItems.push_back(std::move(Item));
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
                       std::chrono::steady_clock::time_point Deadline) {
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
        const auto Pause =
            std::min<std::chrono::steady_clock::duration>(kDonePollPeriod, Deadline - Now);
        std::unique_lock Lock(FMutex);
        // Away from the user interface thread nothing can be served: only Done() is watched.
        FQueued.wait_for(Lock, Pause, [&] { return Serving && !FItems.empty(); });
    }
}

void TMainQueue::WaitServing(const std::function<bool()>& Done) {
    Serve(Done, std::chrono::steady_clock::time_point::max());
}

bool TMainQueue::RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    return Serve(Done, std::chrono::steady_clock::now() + Limit);
}

}  // namespace zov
