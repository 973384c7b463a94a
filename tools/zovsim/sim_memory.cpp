/*
 * Keeps the program memory as bytes plus one written mark per byte, which erasing and writing
 * change together. The marks alone decide what WrittenRuns returns, so a 0xFF that was written
 * still counts as written.
 */
#include "zovsim/sim_memory.h"

#include <stdexcept>

namespace zov {

namespace {
constexpr std::size_t kBankSize = kSimMemorySize / 2;
}

TSimMemory::TSimMemory() {
    FBytes.fill(0xFF);
}

void TSimMemory::EraseBank(int Bank) {
    if (Bank != 1 && Bank != 2) {
        throw std::invalid_argument("no such memory bank");
    }
    const std::size_t first = Bank == 1 ? 0 : kBankSize;
    for (std::size_t i = first; i < first + kBankSize; ++i) {
        FBytes[i] = 0xFF;
        FWritten.reset(i);
    }
}

void TSimMemory::Write(std::uint16_t Address, const std::uint8_t* Data, std::size_t Length) {
    // The sum is a std::size_t and does not wrap at 16 bits: 0xFFFF + 1 = 0x10000 passes, 0xFFFF +
    // 2 throws before any byte has changed.
    if (Address + Length > kSimMemorySize) {
        throw std::out_of_range("write past the end of memory");
    }
    for (std::size_t i = 0; i < Length; ++i) {
        FBytes[Address + i] = Data[i];
        FWritten.set(Address + i);
    }
}

THexImage TSimMemory::WrittenRuns() const {
    THexImage runs;
    std::size_t i = 0;
    while (i < kSimMemorySize) {
        if (!FWritten.test(i)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < kSimMemorySize && FWritten.test(i)) {
            ++i;
        }
        // A run may cross from bank 1 into bank 2; start is below 0x10000, so the cast loses
        // nothing.
        runs.emplace(static_cast<std::uint16_t>(start),
                     std::vector<std::uint8_t>(FBytes.begin() + static_cast<std::ptrdiff_t>(start),
                                               FBytes.begin() + static_cast<std::ptrdiff_t>(i)));
    }
    return runs;
}

}  // namespace zov
