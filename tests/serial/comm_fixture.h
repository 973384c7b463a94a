// A component on the terminal side of a pseudo-terminal pair, served by a main queue on
// the test's own thread; the test plays the device on the other side.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "handover/main_queue.h"
#include "serial/comm64.h"
#include "support/blocked_thread.h"
#include "support/pty_pair.h"

namespace zov::test {

class CommFixture : public ::testing::Test {
  protected:
    CommFixture() { Comm->DeviceName = Pty.TerminalPath(); }

    // Short limits are set after construction, which resets CommTimeout.
    static void LimitTransfers(std::int32_t Milliseconds) { CommTimeout = Milliseconds; }

    static std::chrono::milliseconds Since(std::chrono::steady_clock::time_point Start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - Start);
    }

    // One byte that never comes: a failed read.
    std::int32_t FailRead() {
        std::uint8_t Byte = 0;
        return Comm->ReadBytes(&Byte, 1);
    }
    // Fills the terminal's buffers while the test reads nothing: a failed write.
    std::int32_t FailWrite() {
        static const std::vector<std::uint8_t> kFlood(1 << 20, 0x55);
        return Comm->WriteBytes(kFlood.data(), static_cast<std::int32_t>(kFlood.size()));
    }
    // Runs Transfer on a thread of its own and closes the port from this one once the
    // transfer waits in poll; false when it never came to wait. Result: what it gave.
    bool DisconnectWhileWaiting(const std::function<std::int32_t()>& Transfer, std::int32_t& Result,
                                std::chrono::milliseconds& Took) {
        std::atomic<pid_t> Tid{0};
        std::atomic<std::int32_t> Given{0};
        std::thread Thread([&] {
            Tid = ThisThreadId();
            Given = Transfer();
        });
        const bool Waiting = WaitUntilInPoll(Tid, std::chrono::seconds(10));
        const auto Start = std::chrono::steady_clock::now();
        Comm->Disconnect();
        Thread.join();
        Took = Since(Start);
        Result = Given.load();
        return Waiting;
    }
    // Waits up to Limit until Count bytes wait unread on the terminal's side.
    bool UntilQueued(std::int32_t Count, std::chrono::milliseconds Limit) {
        const auto Start = std::chrono::steady_clock::now();
        while (Pty.TerminalQueued() != Count && Since(Start) < Limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Pty.TerminalQueued() == Count;
    }
    std::int32_t GoodRead() {
        Pty.Send({0x42});
        std::uint8_t Byte = 0;
        return Comm->ReadBytes(&Byte, 1);
    }

    TMainQueue Ui;
    TPtyPair Pty;
    std::unique_ptr<TComm64> Comm = std::make_unique<TComm64>(Ui);
};

}  // namespace zov::test
