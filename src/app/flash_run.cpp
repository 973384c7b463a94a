/*
 * Keeps the state of a programming run while the worker, the receive path and the user interface
 * all act on it. Moves from the worker and from replies name the state they start from and are
 * dropped once it has changed, so a late one cannot undo a newer move. Each move that takes effect
 * also resets the attempt count and the refusal mark. Failure is entered apart from the others,
 * because it also makes the error text and closes the port.
 */
#include "app/flash_run.h"

#include <cstdio>

#include "app/version_text.h"

namespace zov {

namespace {

bool InIdentificationPhase(TFlashState State) {
    switch (static_cast<int>(State)) {
        case ssIdentify:
        case ssImageNotNewer:
        case ssImageSame:
        case ssImageNewer:
        case 8:
        case ssLoaderProbe:
            return true;
        default:
            return false;
    }
}

}  // namespace

TFlashRun::TFlashRun(TUiThread& Ui, std::string ImageVersion, std::int32_t RecordCount)
    : FUi(Ui), FImageVersionNumber(ImageVersionNumberOf(ImageVersion)), FRecordCount(RecordCount) {}

std::string TFlashRun::FailureTextFor(TFlashState From) const {
    if (InIdentificationPhase(From)) {
        return kNoDeviceText;
    }
    switch (From) {
        case ssErase1:
        case ssErase2:
            return kEraseFailedText;
        case ssWriteRecord: {
            char suffix[64];
            // The index counts from 0 and the text from 1: index 4 of 120 reads "rekord 5 z 120".
            std::snprintf(suffix, sizeof suffix, " (rekord %d z %d)", FRecordIndex.load() + 1,
                          FRecordCount);
            return std::string(kProgramFailedText) + suffix;
        }
        case ssWriteEnd:
            return kWriteEndFailedText;
        case ssFinalize:
            return kFinalizeFailedText;
        default:
            return FErrorText;
    }
}

void TFlashRun::EnterFailed(TFlashState From) {
    FErrorText = FailureTextFor(From);
    // ClosePort runs before FLock is taken, so a callback that calls Attempts() cannot deadlock on
    // it. ssFailed is stored last: whoever sees it finds the text made and the port closed.
    if (ClosePort) {
        ClosePort();
    }
    std::lock_guard lock(FLock);
    FState = ssFailed;
    FAttempts = 0;
    FRefused = false;
}

void TFlashRun::SetState(TFlashState NewState) {
    if (NewState == ssFailed) {
        EnterFailed(State());
        return;
    }
    std::lock_guard lock(FLock);
    FState = NewState;
    FAttempts = 0;
    FRefused = false;
}

bool TFlashRun::TryMoveState(TFlashState From, TFlashState To) {
    if (To == ssFailed) {
        bool moved = false;
        FUi.RunAndWait([&] {
            // On the user interface thread nothing else moves the state meanwhile:
            // the worker waits for this hand-over and the receive path runs here.
            if (State() == From) {
                EnterFailed(From);
                moved = true;
            }
        });
        return moved;
    }
    std::lock_guard lock(FLock);
    if (FState != From) {
        return false;
    }
    FState = To;
    FAttempts = 0;
    FRefused = false;
    return true;
}

void TFlashRun::MoveState(TFlashState From, TFlashState To) {
    TryMoveState(From, To);
}

void TFlashRun::CountAttempt(TFlashState Counted, std::int32_t Limit) {
    {
        std::lock_guard lock(FLock);
        if (FState != Counted) {
            return;  // the count belonged to a state that has moved on
        }
        // Tested before counting: with a Limit of 3, four calls raise the count to 4 and the fifth
        // fails the run.
        if (FAttempts <= Limit) {
            ++FAttempts;
            return;
        }
    }
    // FLock must be free here, since EnterFailed takes it while this thread waits. If the state
    // moves in the gap, TryMoveState drops the failure.
    TryMoveState(Counted, ssFailed);
}

std::int32_t TFlashRun::Attempts() const {
    std::lock_guard lock(FLock);
    return FAttempts;
}

void TFlashRun::ClearAttempts() {
    std::lock_guard lock(FLock);
    FAttempts = 0;
}

void TFlashRun::HandleVersionReply(const std::uint8_t* Frame, std::int32_t Length) {
    // Bytes 5 to 8 must be data: the last byte is the checksum, so a version needs at
    // least 10 bytes (a length byte of 6 or more).
    if (Length < 10 || Frame[5] != 0) {
        return;
    }
    FDeviceVersion = Frame[6] * 100 + Frame[7] * 10 + Frame[8];
    // Bytes 2, 0, 5 give the number 205 and the text "2.05".
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d%d", Frame[6], Frame[7], Frame[8]);
    FDeviceVersionText = text;
    TFlashState next = ssImageSame;
    // Tested first, so a device below 200 is ssWrongDevice whatever the image's version.
    if (FDeviceVersion < 200) {
        next = ssWrongDevice;
    } else if (FDeviceVersion > FImageVersionNumber) {
        next = ssImageNotNewer;
    } else if (FDeviceVersion < FImageVersionNumber) {
        next = ssImageNewer;
    }
    TryMoveState(ssIdentify, next);
}

void TFlashRun::HandleLoaderReply(TFlashState From) {
    TryMoveState(From, ssLoaderFound);
}

void TFlashRun::HandleRefusal(TFlashState From) {
    std::lock_guard lock(FLock);
    if (FState == From) {
        FRefused = true;
    }
}

bool TFlashRun::TakeRefusal(TFlashState Counted) {
    std::lock_guard lock(FLock);
    const bool refused = FRefused && FState == Counted;
    FRefused = false;
    return refused;
}

}  // namespace zov
