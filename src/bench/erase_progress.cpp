#include "bench/erase_progress.h"

#include "app/worker.h"

namespace zov {

namespace {

// The count reaches the limit and one more before a send is refused: that many sends
// each get their full wait.
constexpr std::int32_t kEraseSends = TMyThr::kEraseLimit + 1;
constexpr std::uint32_t kWaitSeconds = TMyThr::kErasePacing / 1000;

}  // namespace

std::optional<std::string> TEraseProgress::Seen(TFlashState State, std::int32_t Attempts) {
    // The first send is the step's own line; a repeat follows a silence of a full wait.
    const bool erasing = State == ssErase1 || State == ssErase2;
    if (!erasing || Attempts < 2 || Attempts > kEraseSends ||
        (State == FState && Attempts == FAttempts)) {
        return std::nullopt;
    }
    FState = State;
    FAttempts = Attempts;
    const std::string bank = State == ssErase1 ? "1" : "2";
    const std::string attempt =
        "attempt " + std::to_string(Attempts) + " of " + std::to_string(kEraseSends);
    const std::string wait = std::to_string(kWaitSeconds) + " s";
    return "erase of bank " + bank + ": not confirmed within " + wait + ", sent again (" + attempt +
           (Attempts == kEraseSends ? ", the last)" : "; next try in " + wait + ")");
}

}  // namespace zov
