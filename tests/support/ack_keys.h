// Record keys judged from the device's answers as the tests build them from the link
// primitives (sim_frames), independently of the rules under test.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "support/sim_frames.h"

namespace zov::test {

// EE EE 00 key, then "O" 1 scrambled from the key.
TBytes RecordAckOf(std::uint16_t Key);

// Keys whose acknowledgement holds the plain sync FF FF.
std::set<std::uint16_t> UnreadableAckKeys();

// True when Later's two answer bytes lie anywhere in Earlier's whole acknowledgement,
// where the receive path would find them in a late copy of it.
bool AckHoldsAnswerOf(std::uint16_t Earlier, std::uint16_t Later);

// Two different keys, the second confusable after the first; both readable.
std::pair<std::uint16_t, std::uint16_t> ConfusableKeyPair();

}  // namespace zov::test
