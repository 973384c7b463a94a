#include "handover/main_queue.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>

#include "support/blocked_thread.h"
#endif

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zov {
namespace {

using namespace std::chrono_literals;

// Upper bound for waits that should end far sooner; it only keeps a broken queue from hanging the
// test.
constexpr auto kLimit = 5s;

TEST(MainQueue, RunAndWaitOnTheUiThreadRunsAtOnce) {
    TMainQueue Queue;
    bool Ran = false;
    Queue.RunAndWait([&] { Ran = true; });
    EXPECT_TRUE(Ran);
    // The routine has run directly on this thread, so nothing may be left in the queue.
    EXPECT_EQ(Queue.ServePending(), 0u);
}

TEST(MainQueue, RunAndWaitFromAnotherThreadRunsOnTheUiThreadAndBlocksUntilRun) {
    TMainQueue Queue;
    std::thread::id RanOn;
    std::atomic<bool> Returned = false;
    bool SeenBeforeReturn = false;
    std::thread Worker([&] {
        Queue.RunAndWait([&] {
            RanOn = std::this_thread::get_id();
            // Returned is set only after RunAndWait has come back, so finding it still false here
            // proves that the caller was blocked meanwhile.
            SeenBeforeReturn = !Returned;
        });
        Returned = true;
    });
    EXPECT_TRUE(Queue.RunUntil([&] { return Returned.load(); }, kLimit));
    Worker.join();
    EXPECT_EQ(RanOn, std::this_thread::get_id());
    EXPECT_TRUE(SeenBeforeReturn);
}

TEST(MainQueue, PostedRoutinesRunInCallOrder) {
    TMainQueue Queue;
    std::vector<int> Order;
    std::thread Worker([&] {
        for (int I = 0; I < 100; ++I) {
            Queue.Post([&Order, I] { Order.push_back(I); });
        }
    });
    // Post does not wait, so the worker can end before anything is served, and all 100 routines
    // are then in the queue.
    Worker.join();
    EXPECT_EQ(Queue.ServePending(), 100u);
    ASSERT_EQ(Order.size(), 100u);
    for (int I = 0; I < 100; ++I) {
        EXPECT_EQ(Order[static_cast<std::size_t>(I)], I);
    }
}

TEST(MainQueue, AThrowingRoutineDoesNotStopTheQueueNorItsWaiter) {
    TMainQueue Queue;
    bool LaterRan = false;
    // These two are queued before the worker starts, so they are served first: the throw must stop
    // neither the next routine nor the later hand-over.
    Queue.Post([] { throw std::runtime_error("posted"); });
    Queue.Post([&] { LaterRan = true; });
    std::atomic<bool> WaiterReturned = false;
    std::thread Worker([&] {
        Queue.RunAndWait([] { throw std::runtime_error("handed over"); });
        WaiterReturned = true;
    });
    EXPECT_TRUE(Queue.RunUntil([&] { return WaiterReturned.load(); }, kLimit));
    Worker.join();
    EXPECT_TRUE(LaterRan);
}

TEST(MainQueue, WaitServingServesHandOversUntilDone) {
    TMainQueue Queue;
    std::atomic<bool> Done = false;
    int Served = 0;
    std::thread Worker([&] {
        for (int I = 0; I < 5; ++I) {
            Queue.RunAndWait([&] { ++Served; });
        }
        Done = true;
    });
    Queue.WaitServing([&] { return Done.load(); });
    Worker.join();
    EXPECT_EQ(Served, 5);
}

TEST(MainQueue, WaitServingNoticesDoneWithoutAnyRoutine) {
    TMainQueue Queue;
    std::atomic<bool> Done = false;
    // Done changes without any routine being queued, so WaitServing has to look at its condition
    // again of its own accord.
    std::thread Worker([&] { Done = true; });
    const auto Start = std::chrono::steady_clock::now();
    Queue.WaitServing([&] { return Done.load(); });
    Worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 2s);
}

TEST(MainQueue, RunUntilGivesUpAtItsLimit) {
    TMainQueue Queue;
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Queue.RunUntil([] { return false; }, 60ms));
    const auto Elapsed = std::chrono::steady_clock::now() - Start;
    // Giving up early would be an error; the wide upper bound leaves room for a busy machine.
    EXPECT_GE(Elapsed, 60ms);
    EXPECT_LT(Elapsed, 2s);
}

TEST(MainQueue, DestructionServesWhatIsQueuedSoNoWaiterIsLeftBlocked) {
    std::atomic<bool> Ran = false;
    std::thread Worker;
    {
        TMainQueue Queue;
        Worker = std::thread([&] { Queue.RunAndWait([&] { Ran = true; }); });
        const auto Deadline = std::chrono::steady_clock::now() + kLimit;
        // Waits until the worker's routine is really queued. Otherwise the queue could be
        // destroyed before the worker has called it.
        while (Queue.Pending() == 0 && std::chrono::steady_clock::now() < Deadline) {
            std::this_thread::yield();
        }
        EXPECT_EQ(Queue.Pending(), 1u);
    }
    // The join returns only if the destructor has run the routine and released the worker.
    Worker.join();
    EXPECT_TRUE(Ran);
}

#ifdef __linux__
// Counts how often the calling thread has given up the processor by itself, as it does when it
// blocks; other threads are left out.
long VoluntarySwitchesOfThisThread() {
    rusage Usage{};
    getrusage(RUSAGE_THREAD, &Usage);
    return Usage.ru_nvcsw;
}

// Each hand-over wakes the serving thread once. Woken while the caller still holds the
// queue's lock, it would block on that lock at once and need a second wake-up: on a
// programming run that is one more context switch for every event of the port.
TEST(MainQueue, AHandOverWakesTheServingThreadOnce) {
    TMainQueue Queue;
    constexpr int kHandOvers = 200;
    const std::atomic<pid_t> Serving = test::ThisThreadId();
    std::atomic<bool> Done = false;
    std::atomic<int> HandedOver = 0;
    std::thread Caller([&] {
        // Events one at a time, as a port's: each finds the serving thread asleep.
        while (HandedOver < kHandOvers && test::WaitUntilInFutex(Serving, kLimit)) {
            Queue.RunAndWait([] {});
            ++HandedOver;
        }
        Done = true;
    });
    const long Before = VoluntarySwitchesOfThisThread();
    EXPECT_TRUE(Queue.RunUntil([&] { return Done.load(); }, 60s));
    const long Switches = VoluntarySwitchesOfThisThread() - Before;
    Caller.join();
    EXPECT_EQ(HandedOver, kHandOvers) << "the serving thread was not found asleep";
    EXPECT_LE(Switches, kHandOvers * 5 / 4);
}
#endif

}  // namespace
}  // namespace zov
