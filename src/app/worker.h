// The worker that carries a programming run forward, one turn per pause.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "app/clock.h"
#include "app/flash_run.h"
#include "app/run_view.h"
#include "handover/ui_thread.h"
#include "protocol/run_commands.h"

namespace zov {

class TMyThr {
  public:
    static constexpr std::uint32_t kErasePacing = 20000;
    static constexpr std::uint32_t kRecordPacing = 100;
    static constexpr std::int32_t kIdentifyLimit = 10;
    static constexpr std::int32_t kEraseLimit = 3;
    static constexpr std::int32_t kRecordLimit = 10;
    static constexpr std::int32_t kWriteEndLimit = 10;

    TMyThr(TFlashRun& Run, TRunCommands& Commands, std::int32_t RecordCount, TRunView& View,
           TUiThread& Ui, TClock& Clock);
    // Stops and waits, serving hand-overs meanwhile when called on the UI thread.
    ~TMyThr();
    TMyThr(const TMyThr&) = delete;
    TMyThr& operator=(const TMyThr&) = delete;

    void Start();
    // Sets FStop; the loop ends after the turn in which it finds it.
    void Stop() { FStop = true; }
    // Stop, then wait for the loop to end while the UI thread serves hand-overs.
    void Shutdown();

    // One turn of the loop: reads the state once and acts on it. Public so that a
    // test can drive the worker turn by turn with its own clock.
    void Turn();
    std::uint32_t Pause() const { return FPause; }

  private:
    void Execute();
    void Paced(TFlashState Read, std::uint32_t Pacing, std::int32_t Limit, void (TMyThr::*Send)());
    void SendErase1() { FCommands.SendErase(1); }
    void SendErase2() { FCommands.SendErase(2); }
    void SendCurrentRecord() { FCommands.SendRecord(FRun.FRecordIndex.load()); }
    void Hand(void (TRunView::*Operation)());

    TFlashRun& FRun;
    TRunCommands& FCommands;
    const std::int32_t FRecordCount;
    TRunView& FView;
    TUiThread& FUi;
    TClock& FClock;

    std::atomic<bool> FStop{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;

    // Used by the loop's thread only.
    std::uint32_t FPause = 20;
    std::uint32_t FLastSend = 0;
};

}  // namespace zov
