// What the erase step says while the device takes its time: each erase can go 20 s
// without an answer, and a silence of a minute reads as a hang.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/flash_state.h"

namespace zov {

class TEraseProgress {
  public:
    // Given the run's state and its attempt count as often as wished: the line to show when
    // they tell of an erase sent again, once for each repeat; nothing otherwise.
    std::optional<std::string> Seen(TFlashState State, std::int32_t Attempts);

  private:
    TFlashState FState = ssRestart;
    std::int32_t FAttempts = 0;
};

}  // namespace zov
