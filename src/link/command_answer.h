// The loader's answer to a command, and whether the receive path can tell it apart.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/frames.h"
#include "link/link_values.h"

namespace zov {

// EE EE 00 key-high key-low: the clear header of every scrambled frame, a command's or
// its answer's.
std::array<std::uint8_t, kScrambledHeaderLength> ScrambledHeader(std::uint16_t Key);

// Answer scrambled as a continuation of State, the scrambler's state after the command's
// payload (for a record's answer, its key); State is left after the answer's last byte.
TBytes ScrambledAnswer(std::span<const std::uint8_t> Answer, std::uint16_t& State);

// The header, then Answer scrambled as a continuation of the state that
// Payload, scrambled from Key, left. A record's answer has no payload: it is scrambled
// from the key itself.
TBytes CommandAnswerFrame(std::uint16_t Key, std::span<const std::uint8_t> Payload,
                          std::span<const std::uint8_t> Answer);

// False when that frame holds the plain sync FF FF: the receive path takes a plain sync
// first and waits for a plain frame, so such an answer is never matched.
bool CommandAnswerReadable(std::uint16_t Key, std::span<const std::uint8_t> Payload,
                           std::span<const std::uint8_t> Answer);

}  // namespace zov
