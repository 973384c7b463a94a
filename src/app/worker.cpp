#include "app/worker.h"

namespace zov {

TMyThr::TMyThr(TFlashRun& Run, TRunCommands& Commands, std::int32_t RecordCount, TRunView& View,
               TUiThread& Ui, TClock& Clock)
    : FRun(Run),
      FCommands(Commands),
      FRecordCount(RecordCount),
      FView(View),
      FUi(Ui),
      FClock(Clock) {}

TMyThr::~TMyThr() {
    Shutdown();
}

void TMyThr::Start() {
    FPause = 20;
    FLastSend = 0;
    FThread = std::thread([this] { Execute(); });
}

void TMyThr::Shutdown() {
    FStop = true;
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
        FClock.Sleep(FPause);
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

void TMyThr::Paced(TFlashState Read, std::uint32_t Pacing, std::int32_t Limit,
                   void (TMyThr::*Send)()) {
    // Unsigned 32-bit subtraction stays right across the tick count's wrap.
    const std::uint32_t elapsed = FClock.TickCount() - FLastSend;
    if (elapsed < Pacing) {
        return;
    }
    (this->*Send)();
    FRun.CountAttempt(Read, Limit);
    FLastSend = FClock.TickCount();
}

void TMyThr::Turn() {
    const TFlashState read = FRun.State();
    switch (read) {
        case ssRestart:
            FUi.RunAndWait([this] {
                FView.ResetView();
                FRun.FRecordIndex = -1;  // hides the progress of the last run
            });
            FRun.MoveState(ssRestart, ssDipSwitch);
            break;
        case ssIdentify:
            FPause = 100;
            FCommands.SendIdentify();
            FRun.CountAttempt(ssIdentify, kIdentifyLimit);
            break;
        case ssLoaderProbe:
            FCommands.SendLoaderEntry();
            break;
        case ssLoaderFound:
            FLastSend = 0;
            Hand(&TRunView::ShowEraseStep);
            FRun.MoveState(ssLoaderFound, ssErase1);
            break;
        case ssErase1:
            Paced(ssErase1, kErasePacing, kEraseLimit, &TMyThr::SendErase1);
            break;
        case ssErase1Done:
            FLastSend = 0;
            FRun.MoveState(ssErase1Done, ssErase2);
            break;
        case ssErase2:
            Paced(ssErase2, kErasePacing, kEraseLimit, &TMyThr::SendErase2);
            break;
        case ssEraseDone:
            Hand(&TRunView::ShowProgramStep);
            FRun.MoveState(ssEraseDone, ssWriteStart);
            break;
        case ssWriteStart:
            FCommands.SendWriteStart();
            FRun.MoveState(ssWriteStart, ssWriteInit);
            break;
        case ssWriteInit:
            // Only if the state still holds: a Stop meanwhile drops the whole turn.
            if (FRun.TryMoveState(ssWriteInit, ssWriteRecord)) {
                FRun.FRecordIndex = 0;
                FLastSend = 0;
            }
            FPause = 20;
            break;
        case ssWriteRecord:
            if (FRun.FRecordIndex.load() >= FRecordCount) {
                FPause = 20;
                FRun.MoveState(ssWriteRecord, ssWriteEnd);
            } else {
                Paced(ssWriteRecord, kRecordPacing, kRecordLimit, &TMyThr::SendCurrentRecord);
            }
            break;
        case ssRecordAcked:
            if (FRun.TryMoveState(ssRecordAcked, ssWriteRecord)) {
                ++FRun.FRecordIndex;
                FLastSend = 0;
            }
            break;
        case ssWriteEnd:
            FPause = 100;
            FCommands.SendEnd();
            FRun.CountAttempt(ssWriteEnd, kWriteEndLimit);
            break;
        case ssFinalize:
            if (!FCommands.SendFinalize()) {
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
}

}  // namespace zov
