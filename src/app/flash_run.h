// The state of a programming run, shared by the user interface thread (buttons,
// timer, receive path) and the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "handover/ui_thread.h"
#include "protocol/reply_target.h"

namespace zov {

inline constexpr const char* kNoDeviceText = "Nie wykryto urządzenia";
inline constexpr const char* kEraseFailedText = "Nie udało się wyczyścić pamięci urządzenia!";
inline constexpr const char* kProgramFailedText = "Nie udało się zaprogramować urządzenia!";
inline constexpr const char* kWriteEndFailedText =
    "Nie udało się zakończyć programowania urządzenia!";
inline constexpr const char* kFinalizeFailedText =
    "Nie udało się wysłać końcowego polecenia do urządzenia!";

class TFlashRun : public TReplyTarget {
  public:
    // ImageVersion: the loaded header's Version; RecordCount: records in the image.
    TFlashRun(TUiThread& Ui, std::string ImageVersion, std::int32_t RecordCount);

    // Closes the serial port (Disconnect of the data module's Comm); wired at start-up.
    std::function<void()> ClosePort;

    TFlashState State() const override { return FState.load(); }

    // A transition made by the user or the timer: always takes effect. On the
    // user interface thread.
    void SetState(TFlashState NewState);

    // A transition made by the worker or the receive path: dropped unless the state
    // still is From. The move to ssFailed is handed over to the user interface thread.
    void MoveState(TFlashState From, TFlashState To) override;
    bool TryMoveState(TFlashState From, TFlashState To);

    // The worker, right after a command sent in state Counted.
    void CountAttempt(TFlashState Counted, std::int32_t Limit);
    std::int32_t Attempts() const;
    void ClearAttempts();

    void HandleVersionReply(const std::uint8_t* Frame, std::int32_t Length) override;
    void HandleLoaderReply(TFlashState From) override;
    // Noted only while the state still is From, until the state moves.
    void HandleRefusal(TFlashState From) override;
    // The worker: whether the device has refused a command of state Counted since the
    // worker last asked; asking clears it.
    bool TakeRefusal(TFlashState Counted);

    std::int32_t RecordCount() const { return FRecordCount; }

    // Index of the record being written, -1 when none.
    std::atomic<std::int32_t> FRecordIndex{-1};

    // Touched on the user interface thread only.
    std::int32_t DeviceVersion() const { return FDeviceVersion; }
    const std::string& DeviceVersionText() const { return FDeviceVersionText; }
    const std::string& ErrorText() const { return FErrorText; }

  private:
    // On the user interface thread: text, port, state.
    void EnterFailed(TFlashState From);
    std::string FailureTextFor(TFlashState From) const;

    TUiThread& FUi;
    const std::int32_t FImageVersionNumber;
    const std::int32_t FRecordCount;

    mutable std::mutex FLock;  // FState and FAttempts change together
    std::atomic<TFlashState> FState{ssRestart};
    std::int32_t FAttempts = 0;
    bool FRefused = false;  // cleared with FAttempts on every move

    std::int32_t FDeviceVersion = 0;
    std::string FDeviceVersionText;
    std::string FErrorText;
};

}  // namespace zov
