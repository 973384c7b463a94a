// What the event thread and its owner share on every system. Each system's file derives
// its state from this one, adds its wait objects and gives the body.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "handover/ui_thread.h"
#include "serial/c32thread.h"
#include "serial/port_link.h"

namespace zov {

struct TC32ThreadState {
    TC32ThreadState(TUiThread& AUi, TPortLinkPtr ALink, std::uint32_t AMask,
                    TC32Thread::TCommEvent AOnCommEvent);
    virtual ~TC32ThreadState() = default;
    TC32ThreadState(const TC32ThreadState&) = delete;
    TC32ThreadState& operator=(const TC32ThreadState&) = delete;

    // Wakes the body so that it leaves its loop.
    virtual void WakeToStop() = 0;
    // A write has drained: the body reports the transmitter-empty event.
    virtual void WakeForTxEmpty() = 0;

    // Runs the owner's handler with Events on the user interface thread and waits for it;
    // nothing runs once the owner let go.
    void HandOver(std::uint32_t Events);
    // The last exit step, once the port's use is given back: wakes whoever waits for it.
    void MarkFinished();

    TUiThread& Ui;
    TPortLinkPtr Link;
    const std::uint32_t Mask;
    const TC32Thread::TCommEvent OnCommEvent;
    std::atomic<TC32Thread*> Owner{nullptr};  // null once the owner let go of a running body
    std::atomic<bool> Terminated{false};
    std::atomic<std::uint32_t> EventMask{0};

    mutable std::mutex FinishMutex;
    mutable std::condition_variable FinishSignal;
    bool Finished = false;
};

// Takes the use of the link that the body holds until its exit steps, runs WithUse while
// it is held, and starts Body; the use is given back when no thread can be started. A
// template, since only each system's file sees its link whole.
template <typename TState, typename TWithUse>
std::thread StartC32Body(TC32Thread& Owner, const std::shared_ptr<TState>& State,
                         void (*Body)(const std::shared_ptr<TState>&), TWithUse WithUse) {
    State->Owner = &Owner;
    if (!State->Link || !State->Link->Acquire()) {
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor),
                                "the port is closed");
    }
    WithUse();
    try {
        return std::thread(Body, State);
    } catch (...) {
        State->Link->Release();
        throw;
    }
}

}  // namespace zov
