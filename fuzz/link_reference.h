// The link's byte operations written once more, plainly, from their definitions, so
// that a fuzzer can hold the real ones against them.
#pragma once

#include <cstdint>
#include <vector>

#include "link/link_values.h"

namespace zov::fuzz {

inline std::uint8_t RefStep(std::uint8_t Wire, std::uint16_t& S) {
    unsigned s = S;
    s = (s + Wire) & 0xFFFF;
    s = ((s << 1) | (s >> 15)) & 0xFFFF;
    s ^= 0xFFFF;
    s = ((s & 0xFF) << 8) | (s >> 8);
    S = static_cast<std::uint16_t>(s);
    return Wire;
}

inline std::uint8_t RefScramble(std::uint8_t Plain, std::uint16_t& S) {
    const auto c = static_cast<std::uint8_t>(Plain + kScramblerAddend - (S >> 8));
    return RefStep(c, S);
}

inline std::uint8_t RefDescramble(std::uint8_t Wire, std::uint16_t& S) {
    const auto p = static_cast<std::uint8_t>(Wire - kScramblerAddend + (S >> 8));
    RefStep(Wire, S);
    return p;
}

// Plain search at every start, for the cases where no broken partial match can hide one.
inline int RefFirstMatch(const std::vector<std::uint8_t>& Pattern,
                         const std::vector<std::uint8_t>& Buffer) {
    if (Pattern.empty() || Pattern.size() > Buffer.size()) {
        return -1;
    }
    for (std::size_t start = 0; start + Pattern.size() <= Buffer.size(); ++start) {
        std::size_t m = 0;
        while (m < Pattern.size() && Buffer[start + m] == Pattern[m]) {
            ++m;
        }
        if (m == Pattern.size()) {
            return static_cast<int>(start);
        }
    }
    return -1;
}

// The search as described in words: a candidate start is compared byte by byte; when the
// comparison breaks after k > 0 matched bytes, the next candidate is the byte that broke
// it (start + k), never one inside the broken run; a break at the first byte moves on by
// one.
inline int RefFindPattern(const std::vector<std::uint8_t>& Pattern,
                          const std::vector<std::uint8_t>& Buffer) {
    if (Pattern.empty() || Pattern.size() > Buffer.size()) {
        return -1;
    }
    std::size_t start = 0;
    while (start < Buffer.size()) {
        std::size_t k = 0;
        while (k < Pattern.size() && start + k < Buffer.size() && Buffer[start + k] == Pattern[k]) {
            ++k;
        }
        if (k == Pattern.size()) {
            return static_cast<int>(start);
        }
        start += k > 0 ? k : 1;
    }
    return -1;
}

}  // namespace zov::fuzz
