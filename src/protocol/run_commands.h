// The device commands that the worker sends, one per run state.
#pragma once

#include <cstdint>

#include "protocol/device_line.h"

namespace zov {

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
