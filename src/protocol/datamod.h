// The data module: the serial component and both sides of the device link.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "handover/ui_thread.h"
#include "image/firmware.h"
#include "link/frames.h"
#include "protocol/awaited_answers.h"
#include "protocol/reply_target.h"
#include "protocol/run_commands.h"
#include "protocol/run_keys.h"
#include "serial/comm64.h"
#include "text/log_line.h"

namespace zov {

class TDataMod final : public TRunCommands {
  public:
    static constexpr std::int32_t kRxBufferSize = 1024;
    static constexpr std::int32_t kNoiseLimit = 80;

    // Records: the loaded image's list; the module sends them with keys of its own (see
    // TRunKeys). Seed: the key generator's seed (DataModuleCreate draws one from the clock).
    TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run);
    TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run,
             std::uint32_t Seed);
    // Keys from Draw instead of the generator: a test's own sequence, or a station's that
    // keeps the keys of a port's earlier runs out. An empty Draw: the generator.
    TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run,
             TKeyDraw Draw);
    // Closes the port before any member goes: a dispatch served while the event thread
    // stops still reaches the receive side.
    ~TDataMod() override;
    TDataMod(const TDataMod&) = delete;
    TDataMod& operator=(const TDataMod&) = delete;

    TComm64 Comm;

    // Send side, called by the worker.
    // What the port's write gave: bytes written, -1 on failure, -2 for nothing to write.
    std::int32_t SendFrame(const std::uint8_t* Bytes, std::int32_t Length);
    TSendOutcome SendIdentify() override;
    TSendOutcome SendLoaderEntry() override;
    TSendOutcome SendErase(int Bank) override;
    TSendOutcome SendWriteStart() override;
    TSendOutcome SendRecord(std::int32_t Index) override;
    TSendOutcome SendEnd() override;
    TSendOutcome SendFinalize() override;

    // The records as this module sends them, each with its own key.
    const TRecordList& Records() const { return FRecords; }

    // Receive side, on the user interface thread.
    void CommRxCharSignal(TComm64& Sender, std::int32_t Count);
    // The bytes of one received chunk, as CommRxCharSignal has read them.
    void AcceptChunk(const std::uint8_t* Bytes, std::int32_t Count);
    bool ScanRxBuffer(const std::uint8_t* Buffer, std::int32_t Count);
    void ResetRxBuffer();
    std::int32_t RxCount() const { return FRxCount; }

    using TReplyKind = zov::TReplyKind;
    using TExpected = TAwaitedAnswers::TExpected;
    TExpected Expected() const { return FAwaited.Expected(); }
    // Keys whose answers are awaited: every send of the command now awaited since it
    // was first sent, the oldest first.
    std::vector<std::uint16_t> AwaitedKeys() const { return FAwaited.Keys(); }
    static constexpr std::size_t kAwaitedLimit = TAwaitedAnswers::kLimit;

    // Where random keys come from: 0 up to but not including 0xFFFF.
    static std::uniform_int_distribution<std::uint32_t> KeyDistribution();

  private:
    // The settings stored with the data module.
    void ConfigureComm();
    void DataModuleCreate(std::uint32_t Seed);
    std::uint16_t RandomKey();
    // Clears the work buffer and writes EE EE 00 key-high key-low.
    void StartScrambledFrame(std::uint16_t Key);
    // Scrambles Payload as a frame with Key into FWork; returns the state after it.
    std::uint16_t BuildScrambled(std::uint16_t Key, const std::uint8_t* Payload, int Length);
    // Answer bytes scrambled from State, awaited in a frame with Key: added to the keys
    // awaited when the same command (Kind, Index) was sent last, else in their place.
    std::uint16_t StoreExpected(std::uint16_t Key, std::uint16_t State, const std::uint8_t* Answer,
                                int Length, TReplyKind Kind, std::int32_t Index = -1);
    TSendOutcome SendScrambledCommand(std::uint16_t Key, const std::uint8_t* Payload, int Length,
                                      const std::uint8_t* Answer, int AnswerLength,
                                      TReplyKind Kind);
    void ActOnReply(TReplyKind Kind);
    void BuildProbe(TReplyKind Kind);
    bool SendPlain(const std::array<std::uint8_t, 5>& Request);
    // Prefix and the bytes as hex text, to the log when it wants its lines.
    void TraceBytes(const std::string& Prefix, const std::uint8_t* Bytes, std::int32_t Length);
    void LogExpected(const std::string& Prefix);
    // How many of Count bytes to take; drops the held bytes when they would overflow.
    std::int32_t RoomFor(std::int32_t Count);
    void TakeReceived(std::int32_t Got);

    TLog& FLog;
    TReplyTarget& FRun;

    std::array<std::uint8_t, kRxBufferSize> FRxBuf{};
    std::int32_t FRxCount = 0;

    // Worker thread only (the keys are drawn and the records rekeyed at construction).
    std::mt19937 FRandom;
    TRunKeys FKeys;
    TRecordList FRecords;
    std::uint16_t FKey = 0;
    TWorkBuffer FWork{};

    TAwaitedAnswers FAwaited;
};

}  // namespace zov
