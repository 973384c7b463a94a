// The Win32 hand-over: routines reach the user interface thread through its message queue,
// so any message loop serves them, and WaitServing serves them without one.
#include "gui_win32/win32_ui_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zov {
namespace {

using namespace std::chrono_literals;

// Runs a plain message loop until Done() or about five seconds; whether Done().
bool PumpUntil(const std::function<bool()>& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    while (!Done() && std::chrono::steady_clock::now() < Deadline) {
        MSG Message;
        // A timer message at least every 20 ms, so that Done() is looked at.
        if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) {
            while (::PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageW(&Message);
            }
        }
    }
    return Done();
}

TEST(Win32UiThread, RunAndWaitOnTheUiThreadRunsAtOnce) {
    TWin32UiThread Ui;
    bool Ran = false;
    Ui.RunAndWait([&] { Ran = true; });
    EXPECT_TRUE(Ran);
    EXPECT_TRUE(Ui.IsUiThread());
}

TEST(Win32UiThread, AMessageLoopServesRunAndWaitFromAnotherThread) {
    TWin32UiThread Ui;
    std::thread::id RanOn;
    std::atomic<bool> Returned = false;
    bool SeenBeforeReturn = false;
    bool WorkerIsUi = true;
    std::thread Worker([&] {
        WorkerIsUi = Ui.IsUiThread();
        Ui.RunAndWait([&] {
            RanOn = std::this_thread::get_id();
            SeenBeforeReturn = !Returned;
        });
        Returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return Returned.load(); }));
    Worker.join();
    EXPECT_FALSE(WorkerIsUi);
    EXPECT_EQ(RanOn, std::this_thread::get_id());
    EXPECT_TRUE(SeenBeforeReturn);
}

TEST(Win32UiThread, PostsAndRunAndWaitsKeepTheirCallOrder) {
    TWin32UiThread Ui;
    std::vector<int> Order;
    std::atomic<bool> Done = false;
    std::thread Worker([&] {
        for (int I = 0; I < 50; ++I) {
            if (I % 10 == 9) {
                Ui.RunAndWait([&Order, I] { Order.push_back(I); });
            } else {
                Ui.Post([&Order, I] { Order.push_back(I); });
            }
        }
        Done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return Done.load(); }));
    Worker.join();
    // The posts after the last RunAndWait may still be queued.
    EXPECT_TRUE(PumpUntil([&] { return Order.size() == 50; }));
    ASSERT_EQ(Order.size(), 50u);
    for (int I = 0; I < 50; ++I) {
        EXPECT_EQ(Order[static_cast<std::size_t>(I)], I);
    }
}

TEST(Win32UiThread, WaitServingServesAWorkerThatWaitsOnIt) {
    // The shutdown: the user interface thread waits for a worker that is itself waiting
    // for a hand-over.
    TWin32UiThread Ui;
    std::atomic<bool> Finished = false;
    int Served = 0;
    std::thread Worker([&] {
        for (int I = 0; I < 3; ++I) {
            Ui.RunAndWait([&] { ++Served; });
        }
        Finished = true;
    });
    Ui.WaitServing([&] { return Finished.load(); });
    Worker.join();
    EXPECT_EQ(Served, 3);
}

TEST(Win32UiThread, WaitServingInsideAServedRoutineServesTheNextOne) {
    // A hand-over that closes the port waits there for a thread whose own hand-over was
    // queued meanwhile.
    TWin32UiThread Ui;
    std::atomic<bool> Inner = false;
    std::atomic<bool> Outer = false;
    std::thread Worker([&] {
        Ui.RunAndWait([&] {
            std::thread Second([&] { Ui.RunAndWait([&] { Inner = true; }); });
            Ui.WaitServing([&] { return Inner.load(); });
            Second.join();
        });
        Outer = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return Outer.load(); }));
    Worker.join();
    EXPECT_TRUE(Inner);
}

TEST(Win32UiThread, AFailingRoutineLeavesTheLoopServing) {
    TWin32UiThread Ui;
    bool After = false;
    Ui.Post([] { throw std::runtime_error("a failing view update"); });
    Ui.Post([&] { After = true; });
    EXPECT_TRUE(PumpUntil([&] { return After; }));
}

TEST(Win32UiThread, WaitServingOnAnotherThreadReturnsOnceDone) {
    TWin32UiThread Ui;
    std::atomic<bool> Done = false;
    std::atomic<bool> Returned = false;
    std::thread Other([&] {
        Ui.WaitServing([&] { return Done.load(); });
        Returned = true;
    });
    Done = true;
    Other.join();
    EXPECT_TRUE(Returned);
}

}  // namespace
}  // namespace zov
