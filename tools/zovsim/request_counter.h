// Counts the version requests in a stream of bytes read in pieces: what a station's probes
// sent to a port with no board on it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "link/link_values.h"

namespace zov {

class TRequestCounter {
  public:
    void Feed(const std::uint8_t* Bytes, std::size_t Count) {
        for (std::size_t i = 0; i < Count; ++i) {
            std::shift_left(FLast.begin(), FLast.end(), 1);
            FLast.back() = Bytes[i];
            FSeen = std::min(FSeen + 1, FLast.size());
            if (FSeen == FLast.size() && FLast == kVersionRequest) {
                ++FCount;
                FSeen = 0;  // its bytes begin no second request
            }
        }
    }
    int Count() const { return FCount; }
    void Reset() { *this = TRequestCounter(); }

  private:
    std::array<std::uint8_t, kVersionRequest.size()> FLast{};
    std::size_t FSeen = 0;
    int FCount = 0;
};

}  // namespace zov
