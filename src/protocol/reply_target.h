// What the receive path moves when it recognises a reply: the run state machine.
#pragma once

#include <cstdint>

#include "protocol/flash_state.h"

namespace zov {

class TReplyTarget {
  public:
    virtual ~TReplyTarget() = default;
    virtual TFlashState State() const = 0;
    // Takes effect only if the state still is From.
    virtual void MoveState(TFlashState From, TFlashState To) = 0;
    // Frame from its first sync byte; Length bytes are valid.
    virtual void HandleVersionReply(const std::uint8_t* Frame, std::int32_t Length) = 0;
    // The loader answered the probe while the state was From.
    virtual void HandleLoaderReply(TFlashState From) = 0;
    // The device refused the command sent in state From: it reports an erase as failed.
    // The state stays; the command is repeated as if unanswered.
    virtual void HandleRefusal(TFlashState From) = 0;
};

}  // namespace zov
