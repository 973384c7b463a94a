// The device commands that the worker sends, one per run state.
#pragma once

#include <cstdint>

namespace zov {

// The line's pace: 9600 bit/s, ten bits a byte (start, eight data, stop).
inline constexpr std::uint32_t kLineBitsPerSecond = 9600;
inline constexpr std::uint32_t kLineBitsPerByte = 10;

// How long Bytes take on the line, in whole milliseconds rounded up: a port's write can
// return while they still wait in an adapter's buffer.
constexpr std::uint32_t LineMilliseconds(std::int32_t Bytes) {
    if (Bytes <= 0) {
        return 0;
    }
    const auto bits = static_cast<std::uint64_t>(Bytes) * kLineBitsPerByte * 1000;
    return static_cast<std::uint32_t>((bits + kLineBitsPerSecond - 1) / kLineBitsPerSecond);
}

// What one command put on the line.
struct TSendOutcome {
    std::int32_t LineBytes = 0;  // the bytes of all its frames, whether written or not
    bool Written = true;         // every frame was written whole
};

class TRunCommands {
  public:
    virtual ~TRunCommands() = default;
    virtual TSendOutcome SendIdentify() = 0;
    virtual TSendOutcome SendLoaderEntry() = 0;
    virtual TSendOutcome SendErase(int Bank) = 0;
    virtual TSendOutcome SendWriteStart() = 0;
    virtual TSendOutcome SendRecord(std::int32_t Index) = 0;
    virtual TSendOutcome SendEnd() = 0;
    // Written false: the frame did not go out whole, so the run has not ended well.
    virtual TSendOutcome SendFinalize() = 0;
};

}  // namespace zov
