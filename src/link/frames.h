// Pure byte operations of the device link: checksum, scrambler, pattern search.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "link/link_values.h"

namespace zov {

using TBytes = std::vector<std::uint8_t>;
using TWorkBuffer = std::array<std::uint8_t, kWorkBufferSize>;

// Sum modulo 256 of the first N-1 bytes of Data (N counts the checksum byte; N >= 2).
std::uint8_t Checksum8(const std::uint8_t* Data, std::int32_t N);

// Offset of Pattern in Buffer, or -1. A broken partial match does not backtrack:
// the byte that broke it is tried once more as the pattern's first byte.
std::int32_t FindPattern(const std::uint8_t* Pattern, std::int32_t PatternLength,
                         const std::uint8_t* Buffer, std::int32_t BufferLength);

// One scrambler step; returns the scrambled byte and advances State.
std::uint8_t ScrambleByte(std::uint8_t Plain, std::uint16_t& State);
// One descrambler step; the state is fed by the scrambled byte.
std::uint8_t DescrambleByte(std::uint8_t Scrambled, std::uint16_t& State);

// Scrambles Source[StartIndex..LastIndex] into Dest (which may be Source), copying
// indices below StartIndex. Count = bytes written. Returns the state after the last
// scrambled byte, or Key when none was scrambled. LastIndex must be at most 1024.
std::uint16_t ScrambleBuffer(const TWorkBuffer& Source, std::int32_t StartIndex,
                             std::int32_t LastIndex, std::uint16_t Key, TWorkBuffer& Dest,
                             std::int32_t& Count);

// Descrambles Text from StartPosition (counted from 1) on; earlier bytes are copied.
TBytes DescrambleText(const TBytes& Text, std::int32_t StartPosition, std::uint16_t Key);

}  // namespace zov
