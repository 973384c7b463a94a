// Bounded reads and writes on a non-blocking descriptor (a pseudo-terminal's side, a
// simulator's port), for the test's end of a serial line.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace zov::test {

// Writes all of Bytes; false (errno kept) on an error or when the line takes nothing for
// StallLimit.
bool WriteAll(int Fd, const std::vector<std::uint8_t>& Bytes, std::chrono::milliseconds StallLimit);

// Reads until Count bytes have come, Limit has passed or the line hung up; returns what
// came.
std::vector<std::uint8_t> ReadUpTo(int Fd, std::size_t Count, std::chrono::milliseconds Limit);

}  // namespace zov::test
