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

    TSendOutcome SendIdentify() override { return FCommands.SendIdentify(); }
    TSendOutcome SendLoaderEntry() override { return FCommands.SendLoaderEntry(); }
    TSendOutcome SendErase(int Bank) override { return FCommands.SendErase(Bank); }
    TSendOutcome SendWriteStart() override { return FCommands.SendWriteStart(); }
    TSendOutcome SendRecord(std::int32_t Index) override {
        ++FRecordSends;
        return FCommands.SendRecord(Index);
    }
    TSendOutcome SendEnd() override { return FCommands.SendEnd(); }
    TSendOutcome SendFinalize() override { return FCommands.SendFinalize(); }

    // Record frames sent so far, every repeat included.
    std::int32_t RecordSends() const { return FRecordSends.load(); }

  private:
    TRunCommands& FCommands;
    std::atomic<std::int32_t> FRecordSends{0};
};

}  // namespace zov
