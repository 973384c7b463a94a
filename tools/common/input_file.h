// Files that the tools read because a user named them: regular files of a bounded size
// only, so that /dev/zero, a FIFO or a runaway file cannot hang a tool or exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zov {

// Far above any real input: a container that fills all 64 KiB of the device without
// overlapping records is 67 388 bytes, and its Intel HEX form with one data byte per
// line about 900 KB.
inline constexpr std::size_t kMaxInputFileBytes = 4 * 1024 * 1024;

// The whole file. Throws std::runtime_error naming the path and the cause when it does
// not exist, is not a regular file (a symbolic link to one is followed), is larger than
// Limit bytes or cannot be read. Never blocks on opening a FIFO.
std::vector<std::uint8_t> ReadInputFile(const std::string& Path,
                                        std::size_t Limit = kMaxInputFileBytes);

}  // namespace zov
