// The data module: the serial component and both sides of the device link.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <span>
#include <string>

#include "handover/ui_thread.h"
#include "image/firmware.h"
#include "link/frames.h"
#include "protocol/reply_target.h"
#include "protocol/run_commands.h"
#include "serial/comm64.h"
#include "text/log_line.h"

namespace zov {

class TDataMod final : public TRunCommands {
  public:
    static constexpr std::int32_t kRxBufferSize = 1024;
    static constexpr std::int32_t kNoiseLimit = 80;

    // Records: the loaded image's list, which never changes afterwards.
    // Seed: the key generator's seed (DataModuleCreate draws one from the clock).
    TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run);
    TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run,
             std::uint32_t Seed);
    // Closes the port before any member goes: a dispatch served while the event thread
    // stops still reaches the receive side.
    ~TDataMod() override;
    TDataMod(const TDataMod&) = delete;
    TDataMod& operator=(const TDataMod&) = delete;

    TComm64 Comm;

    // Send side, called by the worker.
    // What the port's write gave: bytes written, -1 on failure, -2 for nothing to write.
    std::int32_t SendFrame(const std::uint8_t* Bytes, std::int32_t Length);
    void SendIdentify() override;
    void SendLoaderEntry() override;
    void SendErase(int Bank) override;
    void SendWriteStart() override;
    void SendRecord(std::int32_t Index) override;
    void SendEnd() override;
    bool SendFinalize() override;

    // Receive side, on the user interface thread.
    void CommRxCharSignal(TComm64& Sender, std::int32_t Count);
    // The bytes of one received chunk, as CommRxCharSignal has read them.
    void AcceptChunk(const std::uint8_t* Bytes, std::int32_t Count);
    bool ScanRxBuffer(const std::uint8_t* Buffer, std::int32_t Count);
    void ResetRxBuffer();
    std::int32_t RxCount() const { return FRxCount; }

    // Which command the expected reply answers.
    enum class TReplyKind : std::uint8_t {
        None,
        Probe,
        Erase1,
        Erase2,
        WriteStart,
        Record,
        WriteEnd,
        Final
    };
    struct TExpected {
        std::array<std::uint8_t, 16> Bytes{};
        std::int32_t Length = 0;
        TReplyKind Kind = TReplyKind::None;
    };
    TExpected Expected() const;

    // Where random keys come from: 0 up to but not including 0xFFFF.
    static std::uniform_int_distribution<std::uint32_t> KeyDistribution();

  private:
    void DataModuleCreate(std::uint32_t Seed);
    std::uint16_t RandomKey();
    // A random key whose answer the receive path can read (see CommandAnswerReadable).
    std::uint16_t ReadableKey(std::span<const std::uint8_t> Payload,
                              std::span<const std::uint8_t> Answer);
    // Clears the work buffer and writes EE EE 00 key-high key-low.
    void StartScrambledFrame(std::uint16_t Key);
    // Scrambles Payload as a frame with Key into FWork; returns the state after it.
    std::uint16_t BuildScrambled(std::uint16_t Key, const std::uint8_t* Payload, int Length);
    // Answer bytes scrambled from State; stores the last ExpectLength of them as expected.
    std::uint16_t StoreExpected(std::uint16_t State, const std::uint8_t* Answer, int Length,
                                int ExpectLength, TReplyKind Kind);
    // True when the whole frame was written.
    bool SendScrambledCommand(std::uint16_t Key, const std::uint8_t* Payload, int Length,
                              const std::uint8_t* Answer, int AnswerLength, int ExpectLength,
                              TReplyKind Kind);
    void ActOnReply(TReplyKind Kind);
    void BuildProbe();
    void SendPlain(const std::array<std::uint8_t, 5>& Request);
    // Prefix and the bytes as hex text, to the log when it wants its lines.
    void TraceBytes(const std::string& Prefix, const std::uint8_t* Bytes, std::int32_t Length);
    void LogExpected(const std::string& Prefix);
    // How many of Count bytes to take; drops the held bytes when they would overflow.
    std::int32_t RoomFor(std::int32_t Count);
    void TakeReceived(std::int32_t Got);

    TLog& FLog;
    const TRecordList& FRecords;
    TReplyTarget& FRun;

    std::array<std::uint8_t, kRxBufferSize> FRxBuf{};
    std::int32_t FRxCount = 0;

    // Worker thread only.
    std::uint16_t FKey = 0;
    TWorkBuffer FWork{};
    std::mt19937 FRandom;

    mutable std::mutex FExpectedLock;
    std::array<std::uint8_t, 16> FExpected{};
    std::int32_t FExpectedLen = 0;
    TReplyKind FExpectedKind = TReplyKind::None;
};

}  // namespace zov
