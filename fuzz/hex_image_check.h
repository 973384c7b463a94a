// What every image read from text must hold: runs below 64 KiB that never overlap and
// never touch.
#pragma once

#include <cstddef>

#include "fuzz_input.h"
#include "image/text_records.h"

namespace zov::fuzz {

inline void CheckRuns(const THexImage& Image) {
    bool first = true;
    std::size_t end = 0;
    for (const auto& [address, bytes] : Image) {
        Check(!bytes.empty() && address + bytes.size() <= 0x10000 && (first || address > end));
        first = false;
        end = address + bytes.size();
    }
}

}  // namespace zov::fuzz
