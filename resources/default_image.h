// The default firmware container compiled into the programmer (the "RC_DANE" image),
// used when no image file is named.
#pragma once

#include <cstdint>
#include <span>

namespace zov {

std::span<const std::uint8_t> DefaultImage();

}  // namespace zov
