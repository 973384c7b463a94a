// The one wait limit of the serial layer, shared by every serial component and event thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace zov {

inline constexpr std::int32_t kDefaultCommTimeout = 40000;  // milliseconds

// Every construction of a TComm64 sets it to kDefaultCommTimeout; tests shorten it after.
extern std::atomic<std::int32_t> CommTimeout;

}  // namespace zov
