// The worker's commands, passed on as they are, with the record sends counted: repeats
// show a bad cable long before a run fails.
#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/run_commands.h"

namespace zov {

class TCountedCommands final : public TRunCommands {
  public:
    explicit TCountedCommands(TRunCommands& Commands) : FCommands(Commands) {}

    void SendIdentify() override { FCommands.SendIdentify(); }
    void SendLoaderEntry() override { FCommands.SendLoaderEntry(); }
    void SendErase(int Bank) override { FCommands.SendErase(Bank); }
    void SendWriteStart() override { FCommands.SendWriteStart(); }
    void SendRecord(std::int32_t Index) override {
        ++FRecordSends;
        FCommands.SendRecord(Index);
    }
    void SendEnd() override { FCommands.SendEnd(); }
    bool SendFinalize() override { return FCommands.SendFinalize(); }

    // Record frames sent so far, every repeat included.
    std::int32_t RecordSends() const { return FRecordSends.load(); }

  private:
    TRunCommands& FCommands;
    std::atomic<std::int32_t> FRecordSends{0};
};

}  // namespace zov
