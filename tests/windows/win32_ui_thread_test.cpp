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

// Runs a plain message loop until done(), or a minute that only a hang uses up; whether
// done().
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        // Woken at least every 20 ms, so that done() is looked at.
        if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) {
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageW(&message);
            }
        }
    }
    return done();
}

TEST(Win32UiThread, RunAndWaitOnTheUiThreadRunsAtOnce) {
    TWin32UiThread ui;
    bool ran = false;
    ui.RunAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ui.IsUiThread());
}

TEST(Win32UiThread, AMessageLoopServesRunAndWaitFromAnotherThread) {
    TWin32UiThread ui;
    std::thread::id ranOn;
    std::atomic<bool> returned = false;
    bool seenBeforeReturn = false;
    bool workerIsUi = true;
    std::thread worker([&] {
        workerIsUi = ui.IsUiThread();
        ui.RunAndWait([&] {
            ranOn = std::this_thread::get_id();
            seenBeforeReturn = !returned;
        });
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_FALSE(workerIsUi);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(seenBeforeReturn);
}

TEST(Win32UiThread, PostsAndRunAndWaitsKeepTheirCallOrder) {
    TWin32UiThread ui;
    std::vector<int> order;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            if (i % 10 == 9) {
                ui.RunAndWait([&order, i] { order.push_back(i); });
            } else {
                ui.Post([&order, i] { order.push_back(i); });
            }
        }
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    // The posts after the last RunAndWait may still be queued.
    EXPECT_TRUE(PumpUntil([&] { return order.size() == 50; }));
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

TEST(Win32UiThread, WaitServingServesAWorkerThatWaitsOnIt) {
    // The shutdown: the user interface thread waits for a worker that is itself waiting
    // for a hand-over.
    TWin32UiThread ui;
    std::atomic<bool> finished = false;
    int served = 0;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            ui.RunAndWait([&] { ++served; });
        }
        finished = true;
    });
    ui.WaitServing([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(served, 3);
}

TEST(Win32UiThread, WaitServingInsideAServedRoutineServesTheNextOne) {
    // A hand-over that closes the port waits there for a thread whose own hand-over was
    // queued meanwhile.
    TWin32UiThread ui;
    std::atomic<bool> inner = false;
    std::atomic<bool> outer = false;
    std::thread worker([&] {
        ui.RunAndWait([&] {
            std::thread second([&] { ui.RunAndWait([&] { inner = true; }); });
            ui.WaitServing([&] { return inner.load(); });
            second.join();
        });
        outer = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return outer.load(); }));
    worker.join();
    EXPECT_TRUE(inner);
}

TEST(Win32UiThread, AFailingRoutineLeavesTheLoopServing) {
    TWin32UiThread ui;
    bool after = false;
    ui.Post([] { throw std::runtime_error("a failing view update"); });
    ui.Post([&] { after = true; });
    EXPECT_TRUE(PumpUntil([&] { return after; }));
}

TEST(Win32UiThread, WaitServingOnAnotherThreadReturnsOnceDone) {
    TWin32UiThread ui;
    std::atomic<bool> done = false;
    std::atomic<bool> returned = false;
    std::thread other([&] {
        ui.WaitServing([&] { return done.load(); });
        returned = true;
    });
    done = true;
    other.join();
    EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace zov
