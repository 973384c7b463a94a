// The device commands that the worker sends, one per run state.
#pragma once

#include <cstdint>

namespace zov {

class TRunCommands {
  public:
    virtual ~TRunCommands() = default;
    virtual void SendIdentify() = 0;
    virtual void SendLoaderEntry() = 0;
    virtual void SendErase(int Bank) = 0;
    virtual void SendWriteStart() = 0;
    virtual void SendRecord(std::int32_t Index) = 0;
    virtual void SendEnd() = 0;
    // False when the frame could not be written whole: the run has not ended well.
    virtual bool SendFinalize() = 0;
};

}  // namespace zov
