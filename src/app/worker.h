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
    // A command is repeated only this long after its last byte can have left the line.
    static constexpr std::uint32_t kErasePacing = 20000;
    static constexpr std::uint32_t kRecordPacing = 100;
    static constexpr std::uint32_t kRepeatPacing = 100;  // identify, loader entry, end
    static constexpr std::int32_t kIdentifyLimit = 10;
    static constexpr std::int32_t kEraseLimit = 3;
    static constexpr std::int32_t kRecordLimit = 10;
    static constexpr std::int32_t kWriteEndLimit = 10;

    // The states whose command is repeated until answered: how long after its last byte
    // can have left the line a repeat goes out, and how many sends count before the run
    // fails (-1: no limit, the user stops it). The one statement of the run's pacing.
    struct TStatePacing {
        TFlashState State;
        std::uint32_t Pacing;
        std::int32_t Limit;
    };
    static constexpr TStatePacing kPacedStates[] = {
        {ssIdentify, kRepeatPacing, kIdentifyLimit},  {ssLoaderProbe, kRepeatPacing, -1},
        {ssErase1, kErasePacing, kEraseLimit},        {ssErase2, kErasePacing, kEraseLimit},
        {ssWriteRecord, kRecordPacing, kRecordLimit}, {ssWriteEnd, kRepeatPacing, kWriteEndLimit},
    };
    // State's row of kPacedStates, or null for a state that sends nothing paced.
    static constexpr const TStatePacing* PacingOf(TFlashState State) {
        for (const TStatePacing& row : kPacedStates) {
            if (row.State == State) {
                return &row;
            }
        }
        return nullptr;
    }

    TMyThr(TFlashRun& Run, TRunCommands& Commands, std::int32_t RecordCount, TRunView& View,
           TUiThread& Ui, TClock& Clock);
    // Stops and waits, serving hand-overs meanwhile when called on the UI thread.
    ~TMyThr();
    TMyThr(const TMyThr&) = delete;
    TMyThr& operator=(const TMyThr&) = delete;

    void Start();
    // Sets FStop and cuts the worker's pause short; the loop ends after the turn in which
    // it finds it.
    void Stop() {
        FStop = true;
        FWake.Wake();
    }
    // Stop, then wait for the loop to end while the UI thread serves hand-overs.
    void Shutdown();

    // One turn of the loop: reads the state once and acts on it. Public so that a
    // test can drive the worker turn by turn with its own clock.
    void Turn();
    // The pause that the run's state sets: 20, 100 or 200 ms.
    std::uint32_t Pause() const { return FPause; }
    // What the loop sleeps before the next turn: the pause, or less when a repeat falls
    // due before it ends.
    std::uint32_t NextSleep() const { return FSleep; }

  private:
    void Execute();
    // Sends once the state's pacing has passed since the last send's bytes left the line,
    // then counts the attempt against the state's limit (kPacedStates).
    void Paced(TFlashState Read, TSendOutcome (TMyThr::*Send)());
    // The next paced send goes out on the first turn that finds it due.
    void ResetPacing();
    // Notes a send's bytes on the line, behind any still queued from earlier writes;
    // returns the tick at which its last byte can have left.
    std::uint32_t NoteLine(std::uint32_t Started, std::uint32_t Returned, std::int32_t Bytes);
    // The device has answered the current command: every byte up to its first send has
    // left the line, so at most its repeats are still queued.
    void LineProvenFree();
    // Milliseconds until the current command's send, paced by Pacing, is due; 0 when it is.
    std::uint32_t UntilDue(std::uint32_t Pacing) const;
    // A command that is sent once: its bytes still hold the line for what follows.
    TSendOutcome SendUnpaced(TSendOutcome (TRunCommands::*Send)());
    TSendOutcome SendIdentify() { return FCommands.SendIdentify(); }
    TSendOutcome SendLoaderEntry() { return FCommands.SendLoaderEntry(); }
    TSendOutcome SendErase1() { return FCommands.SendErase(1); }
    TSendOutcome SendErase2() { return FCommands.SendErase(2); }
    TSendOutcome SendCurrentRecord() { return FCommands.SendRecord(FRun.FRecordIndex.load()); }
    TSendOutcome SendEnd() { return FCommands.SendEnd(); }
    void Hand(void (TRunView::*Operation)());

    TFlashRun& FRun;
    TRunCommands& FCommands;
    const std::int32_t FRecordCount;
    TRunView& FView;
    TUiThread& FUi;
    TClock& FClock;

    std::atomic<bool> FStop{false};
    TWakeup FWake;
    std::atomic<bool> FFinished{false};
    std::thread FThread;

    // Used by the loop's thread only.
    std::uint32_t FPause = 20;
    std::uint32_t FSleep = 20;
    bool FDueNow = true;            // the current command has not been sent yet
    std::uint32_t FRepeatAt = 0;    // tick at which the current command is repeated
    std::uint32_t FLineFree = 0;    // tick at which every byte written so far has left
    std::int32_t FRepeatBytes = 0;  // line bytes of the current command's repeats
};

}  // namespace zov
