// The device's acknowledgement of a record, and whether the receive path can tell it
// apart: it depends on the record's key alone.
#pragma once

#include <array>
#include <cstdint>

#include "link/link_values.h"

namespace zov {

inline constexpr int kRecordAckFrameLength = kScrambledHeaderLength + 2;
using TRecordAckFrame = std::array<std::uint8_t, kRecordAckFrameLength>;

// EE EE 00 key-high key-low, then "O" 1 scrambled from the key.
TRecordAckFrame RecordAckFrame(std::uint16_t Key);

// False when the frame holds the plain sync FF FF: the receive path takes a plain sync
// first, so such an acknowledgement is never matched.
bool RecordAckReadable(std::uint16_t Key);

}  // namespace zov
