// What the wizard's progress bar shows, the same in every window.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zov {

// The bar's end for an image of Records records: at least 1, since a range of 0 to 0
// shows a busy animation in some toolkits; an image without records gets an empty bar.
constexpr std::int32_t BarEnd(std::int32_t Records) {
    return std::max(Records, 1);
}

// The bar's value for the record being written: never past the bar's end; below 0 the
// bar is hidden and the value passes as it is.
constexpr std::int32_t BarPosition(std::int32_t RecordIndex, std::int32_t Records) {
    return RecordIndex < 0 ? RecordIndex : std::min(RecordIndex, BarEnd(Records));
}

}  // namespace zov
