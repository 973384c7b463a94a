// Readers of the simulator's option values; each gives nothing on malformed text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zovsim/sim_options.h"

namespace zov {

// "D.DD" -> its three digits ("2.05" -> 2, 0, 5).
std::optional<std::array<std::uint8_t, 3>> ParseSimVersion(const std::string& Text);

// "A:N" with two whole numbers, 0 to 1000000 each.
std::optional<std::pair<int, int>> ParseSimPair(const std::string& Text);

// What --answer-late names: "probe", "erase" (both banks), "start", "end" or
// a record index.
std::optional<std::vector<TSimCommandId>> ParseSimLateCommand(const std::string& Text);

// Hexadecimal bytes, two digits each, optionally separated by blanks, ':' or ','.
std::optional<std::vector<std::uint8_t>> ParseSimHexBytes(const std::string& Text);

}  // namespace zov
