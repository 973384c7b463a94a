// Builds a firmware container from Intel HEX data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/intel_hex.h"
#include "link/frames.h"

namespace zov {

struct TPackOptions {
    std::string Version;          // UTF-8; at most 10 bytes once in Windows-1250
    std::int64_t BuildTime = 0;   // seconds since 1970-01-01
    std::string KindCode = "00";  // 1 or 2 printable characters
    std::optional<std::uint64_t> Seed = std::nullopt;  // keys from std::random_device when absent
};

// Each data run is cut into records of at most 256 bytes, each with its own key.
// Throws std::invalid_argument with a readable reason when an option does not fit.
TBytes PackContainer(const THexImage& Image, const TPackOptions& Options);

}  // namespace zov
