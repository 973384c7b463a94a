// The port threads of a group or a station: all started and joined, and a thread that the
// system will not start stops and joins those already started before the refusal.
#include "bench/port_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace zov {
namespace {

TEST(PortThreads, EveryBodyRunsOnItsOwnThreadAndIsJoined) {
    std::atomic<int> ran{0};
    std::atomic<int> mask{0};
    {
        TPortThreads threads([] {});
        threads.Start(5, [&](std::size_t Index) {
            ++ran;
            mask |= 1 << Index;
        });
        threads.Join();
        EXPECT_EQ(ran.load(), 5);
    }
    EXPECT_EQ(mask.load(), 0b11111);
}

// The third thread is refused (as the system refuses one of 30,000): the two started
// wait for the stop, get it, and are joined before the refusal is thrown.
TEST(PortThreads, ARefusedThreadStopsTheStartedOnes) {
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    int ended = 0;
    int spawned = 0;
    TPortThreads threads([&] {
        std::lock_guard guard(lock);
        stop = true;
        changed.notify_all();
    });
    const auto spawn = [&](std::function<void()> Body) {
        if (++spawned == 3) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(Body));
    };
    try {
        threads.Start(
            5,
            [&](std::size_t) {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return stop; });
                ++ended;
            },
            spawn);
        FAIL() << "no refusal";
    } catch (const TTooManyPorts& e) {
        EXPECT_STREQ(e.what(),
                     "the system would not start a thread for each of 5 ports (2 started, now "
                     "stopped again); name fewer ports");
    }
    std::lock_guard guard(lock);
    EXPECT_EQ(ended, 2) << "both started threads ended before the refusal";
}

}  // namespace
}  // namespace zov
