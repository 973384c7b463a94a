// The timer of a run from the command line. Every state that the timer acts on is entered
// on the user interface thread (a recognised reply, a failure, the success), so it needs to
// look at the run only after a hand-over that changed it, and otherwise only now and then
// for a stop and the time bounds: a tick every 20 ms would wake the process 50 times a
// second for nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/flash_run.h"
#include "handover/main_queue.h"

namespace zov {

class TRunTimer {
  public:
    // How long the timer waits for a change before it ticks anyway.
    static constexpr std::chrono::milliseconds kIdleTick{100};

    TRunTimer(TMainQueue& Ui, const TFlashRun& Run);

    // Serves hand-overs until the run's state or record index differs from what the last
    // tick saw, until Stopped() or until kIdleTick has passed. Returns whether Stopped().
    bool WaitForTick(const std::function<bool()>& Stopped);

  private:
    bool Changed();

    TMainQueue& FUi;
    const TFlashRun& FRun;
    TFlashState FState;
    std::int32_t FRecordIndex;
};

}  // namespace zov
