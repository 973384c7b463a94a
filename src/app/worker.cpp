#include "app/worker.h"

#include <algorithm>

namespace zov {

TMyThr::TMyThr(TFlashRun& Run, TRunCommands& Commands, std::int32_t RecordCount, TRunView& View,
               TUiThread& Ui, TClock& Clock)
    : FRun(Run),
      FCommands(Commands),
      FRecordCount(RecordCount),
      FView(View),
      FUi(Ui),
      FClock(Clock),
      FLineFree(Clock.TickCount()) {}

TMyThr::~TMyThr() {
    Shutdown();
}

void TMyThr::Start() {
    FPause = 20;
    FSleep = 20;
    ResetPacing();
    FThread = std::thread([this] { Execute(); });
}

void TMyThr::Shutdown() {
    Stop();
    if (!FThread.joinable()) {
        return;
    }
    if (FUi.IsUiThread()) {
        FUi.WaitServing([this] { return FFinished.load(); });
    }
    FThread.join();
}

void TMyThr::Execute() {
    for (;;) {
        FClock.SleepUnlessWoken(FSleep, FWake);
        Turn();
        if (FStop) {
            break;
        }
    }
    FFinished = true;
}

void TMyThr::Hand(void (TRunView::*Operation)()) {
    FUi.RunAndWait([this, Operation] { (FView.*Operation)(); });
}

void TMyThr::ResetPacing() {
    FDueNow = true;
}

namespace {

// Whether tick A comes after tick B; right across the tick count's wrap.
bool After(std::uint32_t A, std::uint32_t B) {
    return static_cast<std::int32_t>(A - B) > 0;
}

}  // namespace

std::uint32_t TMyThr::NoteLine(std::uint32_t Started, std::uint32_t Returned, std::int32_t Bytes) {
    // A write may return while its bytes still wait in an adapter's buffer, behind those
    // of earlier writes: a repeat that went out holds back every frame after it. One that
    // returned later than the line needs may have held them until it returned.
    const std::uint32_t begins = After(FLineFree, Started) ? FLineFree : Started;
    std::uint32_t leaves = begins + LineMilliseconds(Bytes);
    if (After(Returned, leaves)) {
        leaves = Returned;
    }
    FLineFree = leaves;
    return leaves;
}

void TMyThr::LineProvenFree() {
    // The line model assumes the slowest line; on a faster one the answers come before it
    // says the bytes can have left, and its queue would delay a repeat by every record's
    // time. An answer bounds it.
    const std::uint32_t bound = FClock.TickCount() + LineMilliseconds(FRepeatBytes);
    if (After(FLineFree, bound)) {
        FLineFree = bound;
    }
}

std::uint32_t TMyThr::UntilDue(std::uint32_t Pacing) const {
    if (FDueNow) {
        // The last-send time starts at 0: a first erase waits until the tick count
        // reaches 20 s. Unsigned subtraction stays right across the wrap.
        const std::uint32_t sinceZero = FClock.TickCount();
        return sinceZero < Pacing ? Pacing - sinceZero : 0;
    }
    const std::uint32_t now = FClock.TickCount();
    return After(FRepeatAt, now) ? FRepeatAt - now : 0;
}

TSendOutcome TMyThr::SendUnpaced(TSendOutcome (TRunCommands::*Send)()) {
    const std::uint32_t started = FClock.TickCount();
    const TSendOutcome sent = (FCommands.*Send)();
    NoteLine(started, FClock.TickCount(), sent.LineBytes);
    return sent;
}

void TMyThr::Paced(TFlashState Read, TSendOutcome (TMyThr::*Send)()) {
    const TStatePacing& paced = *PacingOf(Read);
    if (UntilDue(paced.Pacing) > 0) {
        return;
    }
    const std::uint32_t started = FClock.TickCount();
    const TSendOutcome sent = (this->*Send)();
    FRepeatAt = NoteLine(started, FClock.TickCount(), sent.LineBytes) + paced.Pacing;
    FRepeatBytes = FDueNow ? 0 : FRepeatBytes + sent.LineBytes;
    FDueNow = false;
    if (paced.Limit >= 0) {
        FRun.CountAttempt(Read, paced.Limit);
    }
}

void TMyThr::Turn() {
    // The line's end never lags the clock by more than a turn, so that comparing the two
    // ticks stays right however long the program waits for its user.
    if (const std::uint32_t now = FClock.TickCount(); After(now, FLineFree)) {
        FLineFree = now;
    }
    const TFlashState read = FRun.State();
    switch (read) {
        case ssRestart:
            FUi.RunAndWait([this] {
                FView.ResetView();
                FRun.FRecordIndex = -1;  // hides the progress of the last run
            });
            ResetPacing();
            FRun.MoveState(ssRestart, ssDipSwitch);
            break;
        case ssIdentify:
            FPause = 100;
            Paced(ssIdentify, &TMyThr::SendIdentify);
            break;
        case ssLoaderProbe:
            // No attempt limit: repeated until the loader answers or the user stops.
            Paced(ssLoaderProbe, &TMyThr::SendLoaderEntry);
            break;
        case ssImageNotNewer:
        case ssImageSame:
        case ssImageNewer:
        case ssWrongDevice:
            LineProvenFree();
            break;
        case ssLoaderFound:
            LineProvenFree();
            ResetPacing();
            Hand(&TRunView::ShowEraseStep);
            FRun.MoveState(ssLoaderFound, ssErase1);
            break;
        case ssErase1:
            Paced(ssErase1, &TMyThr::SendErase1);
            break;
        case ssErase1Done:
            LineProvenFree();
            ResetPacing();
            FRun.MoveState(ssErase1Done, ssErase2);
            break;
        case ssErase2:
            Paced(ssErase2, &TMyThr::SendErase2);
            break;
        case ssEraseDone:
            LineProvenFree();
            Hand(&TRunView::ShowProgramStep);
            FRun.MoveState(ssEraseDone, ssWriteStart);
            break;
        case ssWriteStart:
            SendUnpaced(&TRunCommands::SendWriteStart);
            FRun.MoveState(ssWriteStart, ssWriteInit);
            break;
        case ssWriteInit:
            // Only if the state still holds: a Stop meanwhile drops the whole turn.
            if (FRun.TryMoveState(ssWriteInit, ssWriteRecord)) {
                FRun.FRecordIndex = 0;
                ResetPacing();
            }
            FPause = 20;
            break;
        case ssWriteRecord:
            if (FRun.FRecordIndex.load() >= FRecordCount) {
                FPause = 20;
                if (FRun.TryMoveState(ssWriteRecord, ssWriteEnd)) {
                    ResetPacing();
                }
            } else {
                Paced(ssWriteRecord, &TMyThr::SendCurrentRecord);
            }
            break;
        case ssRecordAcked:
            if (FRun.TryMoveState(ssRecordAcked, ssWriteRecord)) {
                LineProvenFree();
                ++FRun.FRecordIndex;
                ResetPacing();
            }
            break;
        case ssWriteEnd:
            FPause = 100;
            Paced(ssWriteEnd, &TMyThr::SendEnd);
            break;
        case ssFinalize:
            LineProvenFree();
            if (!SendUnpaced(&TRunCommands::SendFinalize).Written) {
                FRun.MoveState(ssFinalize, ssFailed);
            } else {
                // On the user interface thread no Stop comes between the move and the view:
                // the success is shown only for a run that has really reached ssDone (the
                // final command's acknowledgement may have taken it there already).
                FUi.RunAndWait([this] {
                    if (FRun.TryMoveState(ssFinalize, ssDone) || FRun.State() == ssDone) {
                        FView.ShowSuccess();
                    }
                });
            }
            FPause = 200;
            break;
        default:
            break;
    }
    // A repeat falls due on its own time, not on the next pause's end.
    FSleep = FPause;
    if (const TStatePacing* paced = PacingOf(read); paced != nullptr) {
        if (const std::uint32_t until = UntilDue(paced->Pacing); until > 0) {
            FSleep = std::min(FPause, until);
        }
    }
}

}  // namespace zov
