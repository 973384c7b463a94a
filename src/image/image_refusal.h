// Why the programmer refuses an image, in words for a terminal: the wizard's one sentence
// does not tell a file cut short from an Intel HEX file that was never packed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zov {

// The reason for a header that the programmer refuses (too short, header checksum, kind
// code other than "00"), saying what to do; empty when the header passes, where a refused
// record has its own message.
std::string ImageRefusalReason(std::span<const std::uint8_t> Bytes);

}  // namespace zov
