// The device's 64 KiB program memory: two erasable banks, and which bytes records wrote.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "image/intel_hex.h"

namespace zov {

inline constexpr std::size_t kSimMemorySize = 0x10000;
using TSimMemoryBytes = std::array<std::uint8_t, kSimMemorySize>;

class TSimMemory {
  public:
    TSimMemory();

    // Bank 1 is 0x0000-0x7FFF, bank 2 0x8000-0xFFFF; erased bytes read 0xFF.
    void EraseBank(int Bank);
    // The caller has checked that the data stays below 0x10000.
    void Write(std::uint16_t Address, const std::uint8_t* Data, std::size_t Length);

    const TSimMemoryBytes& Bytes() const { return FBytes; }
    // Only the bytes written since their bank was last erased, as contiguous runs.
    THexImage WrittenRuns() const;

  private:
    TSimMemoryBytes FBytes;
    std::bitset<kSimMemorySize> FWritten;
};

}  // namespace zov
