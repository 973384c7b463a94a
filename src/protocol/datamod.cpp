#include "protocol/datamod.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "link/command_answer.h"
#include "text/hex_text.h"

namespace zov {

namespace {

constexpr std::uint8_t kPlainSyncPair[] = {kPlainSync, kPlainSync};
constexpr std::uint8_t kScrambledSyncPair[] = {kScrambledSync, kScrambledSync};

std::uint32_t ClockSeed() {
    return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

TDataMod::TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run)
    : TDataMod(Ui, Log, Records, Run, ClockSeed()) {}

TDataMod::TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run,
                   std::uint32_t Seed)
    : Comm(Ui), FLog(Log), FRecords(Records), FRun(Run) {
    // Settings stored with the data module.
    Comm.SetBaudRate(TBaudRate::cbr9600);
    Comm.SetParity(TParity::paNone);
    Comm.SetStopbits(TStopbits::sb1_0);
    Comm.SetDatabits(TDatabits::da8);
    Comm.ReadBufferSize = 1024;
    Comm.WriteBufferSize = 1024;
    Comm.OnRxCharSignal = [this](TComm64& Sender, std::int32_t Count) {
        CommRxCharSignal(Sender, Count);
    };
    DataModuleCreate(Seed);
}

TDataMod::~TDataMod() {
    Comm.Disconnect();
    Comm.OnRxCharSignal = nullptr;
}

void TDataMod::DataModuleCreate(std::uint32_t Seed) {
    FRandom.seed(Seed);
}

std::uniform_int_distribution<std::uint32_t> TDataMod::KeyDistribution() {
    return std::uniform_int_distribution<std::uint32_t>(0, 0xFFFE);
}

std::uint16_t TDataMod::RandomKey() {
    auto keys = KeyDistribution();
    return static_cast<std::uint16_t>(keys(FRandom));
}

std::uint16_t TDataMod::ReadableKey(std::span<const std::uint8_t> Payload,
                                    std::span<const std::uint8_t> Answer) {
    // For 9 of the 65535 keys a command's answer holds FF FF; the run would wait for it
    // until its repeats ran out. Such a key is drawn again.
    std::uint16_t key = RandomKey();
    while (!CommandAnswerReadable(key, Payload, Answer)) {
        key = RandomKey();
    }
    return key;
}

TDataMod::TExpected TDataMod::Expected() const {
    std::lock_guard lock(FExpectedLock);
    TExpected expected;
    expected.Bytes = FExpected;
    expected.Length = FExpectedLen;
    expected.Kind = FExpectedKind;
    return expected;
}

// ---- send side ----

std::int32_t TDataMod::SendFrame(const std::uint8_t* Bytes, std::int32_t Length) {
    if (Length < 1) {
        return -2;
    }
    std::array<std::uint8_t, kMaxFrameLength> frame{};
    const std::int32_t n = std::min(Length, kMaxFrameLength);
    std::memcpy(frame.data(), Bytes, static_cast<std::size_t>(n));
    TraceBytes("TX:", frame.data(), n);
    return Comm.WriteBytes(frame.data(), n);
}

void TDataMod::SendPlain(const std::array<std::uint8_t, 5>& Request) {
    SendFrame(Request.data(), static_cast<std::int32_t>(Request.size()));
}

void TDataMod::StartScrambledFrame(std::uint16_t Key) {
    FWork.fill(0);
    FWork[0] = kScrambledSync;
    FWork[1] = kScrambledSync;
    FWork[2] = 0x00;
    FWork[3] = static_cast<std::uint8_t>(Key >> 8);
    FWork[4] = static_cast<std::uint8_t>(Key & 0xFF);
}

std::uint16_t TDataMod::BuildScrambled(std::uint16_t Key, const std::uint8_t* Payload, int Length) {
    StartScrambledFrame(Key);
    std::memcpy(FWork.data() + kScrambledHeaderLength, Payload, static_cast<std::size_t>(Length));
    std::int32_t count = 0;
    return ScrambleBuffer(FWork, kScrambledHeaderLength, kScrambledHeaderLength + Length - 1, Key,
                          FWork, count);
}

std::uint16_t TDataMod::StoreExpected(std::uint16_t State, const std::uint8_t* Answer, int Length,
                                      int ExpectLength, TReplyKind Kind) {
    TWorkBuffer answer{};
    std::memcpy(answer.data() + kScrambledHeaderLength, Answer, static_cast<std::size_t>(Length));
    std::int32_t count = 0;
    const std::uint16_t after = ScrambleBuffer(
        answer, kScrambledHeaderLength, kScrambledHeaderLength + Length - 1, State, answer, count);
    const std::uint8_t* expected = answer.data() + kScrambledHeaderLength + Length - ExpectLength;
    std::lock_guard lock(FExpectedLock);
    FExpected.fill(0);
    FExpectedLen = 0;
    std::memcpy(FExpected.data(), expected, static_cast<std::size_t>(ExpectLength));
    FExpectedLen = ExpectLength;
    FExpectedKind = Kind;
    return after;
}

bool TDataMod::SendScrambledCommand(std::uint16_t Key, const std::uint8_t* Payload, int Length,
                                    const std::uint8_t* Answer, int AnswerLength, int ExpectLength,
                                    TReplyKind Kind) {
    FKey = Key;
    FKey = BuildScrambled(FKey, Payload, Length);
    FKey = StoreExpected(FKey, Answer, AnswerLength, ExpectLength, Kind);
    const std::int32_t length = kScrambledHeaderLength + Length;
    return SendFrame(FWork.data(), length) == length;
}

void TDataMod::BuildProbe() {
    std::array<std::uint8_t, 3> reversed{};
    std::reverse_copy(kLoaderProbe.begin(), kLoaderProbe.end(), reversed.begin());
    FKey = ReadableKey(kLoaderProbe, reversed);
    FKey = BuildScrambled(FKey, kLoaderProbe.data(), static_cast<int>(kLoaderProbe.size()));
    FKey = StoreExpected(FKey, reversed.data(), 3, 3, TReplyKind::Probe);
}

void TDataMod::TraceBytes(const std::string& Prefix, const std::uint8_t* Bytes,
                          std::int32_t Length) {
    // A log that drops its lines gets none: the hex text is most of a frame's cost.
    if (FLog.Wanted()) {
        FLog.LogLine(Prefix + HexText(Bytes, static_cast<std::uint32_t>(Length)));
    }
}

void TDataMod::LogExpected(const std::string& Prefix) {
    const TExpected expected = Expected();
    TraceBytes(Prefix, expected.Bytes.data(), expected.Length);
}

void TDataMod::SendIdentify() {
    SendPlain(kVersionRequest);
    BuildProbe();
    LogExpected("fndZov --- wOczek ");
    SendFrame(FWork.data(), kScrambledHeaderLength + 3);
}

void TDataMod::SendLoaderEntry() {
    SendPlain(kLoaderEntryRequest);
    BuildProbe();
    SendFrame(FWork.data(), kScrambledHeaderLength + 3);
    LogExpected(" --- wOczek ");
}

void TDataMod::SendErase(int Bank) {
    const std::uint8_t code = Bank == 2 ? kEraseBank2 : kEraseBank1;
    const std::uint8_t answer[] = {code, kEraseAck};
    SendScrambledCommand(ReadableKey({&code, 1}, answer), &code, 1, answer, 2, 1,
                         Bank == 2 ? TReplyKind::Erase2 : TReplyKind::Erase1);
}

void TDataMod::SendWriteStart() {
    SendScrambledCommand(ReadableKey({&kWriteStart, 1}, {&kWriteStart, 1}), &kWriteStart, 1,
                         &kWriteStart, 1, 1, TReplyKind::WriteStart);
}

void TDataMod::SendEnd() {
    SendScrambledCommand(ReadableKey(kWriteEnd, kWriteEnd), kWriteEnd.data(), 2, kWriteEnd.data(),
                         2, 2, TReplyKind::WriteEnd);
}

bool TDataMod::SendFinalize() {
    return SendScrambledCommand(kFinalCommandSeed, &kFinalCommand, 1, &kFinalCommand, 1, 1,
                                TReplyKind::Final);
}

void TDataMod::SendRecord(std::int32_t Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FRecords.size()) {
        return;
    }
    const TLDane& record = FRecords[static_cast<std::size_t>(Index)];
    const std::int32_t length =
        std::min<std::int32_t>(record.Length, static_cast<std::int32_t>(record.RawBytes.size()));
    // The loader refuses records this long; a frame never exceeds its buffer.
    if (kScrambledHeaderLength + length > kMaxFrameLength) {
        return;
    }
    FKey = record.Key;
    StartScrambledFrame(record.Key);
    // Stored scrambled with the record's key: forwarded as they are.
    std::memcpy(FWork.data() + kScrambledHeaderLength, record.RawBytes.data(),
                static_cast<std::size_t>(length));
    FKey = StoreExpected(record.Key, kRecordAck.data(), 2, 2, TReplyKind::Record);
    SendFrame(FWork.data(), kScrambledHeaderLength + length);
    LogExpected(std::to_string(Index) + " --- wOczek ");
}

// ---- receive side ----

std::int32_t TDataMod::RoomFor(std::int32_t Count) {
    if (Count <= 0) {
        return 0;
    }
    // More than the buffer holds stays in the port's queue for the next event.
    const std::int32_t wanted = std::min(Count, kRxBufferSize);
    if (FRxCount + wanted > kRxBufferSize) {
        FRxCount = 0;
    }
    return wanted;
}

void TDataMod::CommRxCharSignal(TComm64& Sender, std::int32_t Count) {
    const std::int32_t wanted = RoomFor(Count);
    if (wanted > 0) {
        TakeReceived(Sender.ReadBytes(FRxBuf.data() + FRxCount, wanted));
    }
}

void TDataMod::AcceptChunk(const std::uint8_t* Bytes, std::int32_t Count) {
    const std::int32_t wanted = RoomFor(Count);
    if (wanted > 0) {
        std::memcpy(FRxBuf.data() + FRxCount, Bytes, static_cast<std::size_t>(wanted));
        TakeReceived(wanted);
    }
}

void TDataMod::TakeReceived(std::int32_t Got) {
    // Only bytes really read are counted: a short or failed read adds no stale bytes.
    if (Got <= 0) {
        return;
    }
    TraceBytes("RX:", FRxBuf.data() + FRxCount, Got);
    FRxCount += Got;
    if (ScanRxBuffer(FRxBuf.data(), FRxCount)) {
        ResetRxBuffer();
    }
}

void TDataMod::ActOnReply(TReplyKind Kind) {
    // A reply moves the run only from the state whose command it answers: the answer
    // to the start-of-write command arriving once records are due acknowledges none.
    struct TReplyMove {
        TFlashState From;
        TReplyKind Answers;
        TFlashState To;
    };
    static constexpr TReplyMove kMoves[] = {
        {ssErase1, TReplyKind::Erase1, ssErase1Done},
        {ssErase2, TReplyKind::Erase2, ssEraseDone},
        {ssWriteRecord, TReplyKind::Record, ssRecordAcked},
        {ssWriteEnd, TReplyKind::WriteEnd, ssFinalize},
        {ssFinalize, TReplyKind::Final, ssDone},
    };
    const TFlashState state = FRun.State();
    if ((state == ssIdentify || state == ssLoaderProbe) && Kind == TReplyKind::Probe) {
        FRun.HandleLoaderReply(state);
        return;
    }
    for (const auto& move : kMoves) {
        if (move.From == state && move.Answers == Kind) {
            FRun.MoveState(move.From, move.To);
            return;
        }
    }
}

void TDataMod::ResetRxBuffer() {
    FRxCount = 0;
    FRxBuf.fill(0);
}

bool TDataMod::ScanRxBuffer(const std::uint8_t* Buffer, std::int32_t Count) {
    std::int32_t p = FindPattern(kPlainSyncPair, 2, Buffer, Count);
    if (p < 0) {
        p = FindPattern(kScrambledSyncPair, 2, Buffer, Count);
    }
    if (p < 0) {
        if (Count > kNoiseLimit) {
            ResetRxBuffer();
        }
        return false;
    }
    const std::int32_t held = Count - p;
    if (held < 5) {
        return false;
    }
    const std::uint8_t* frame = Buffer + p;
    if (frame[0] == kScrambledSync) {
        TReplyKind kind = TReplyKind::None;
        {
            std::lock_guard lock(FExpectedLock);
            if (FindPattern(FExpected.data(), FExpectedLen, frame, held) < 0) {
                return false;
            }
            // A reply answers its command once: a late duplicate (the answer to a
            // repeated command) is still consumed but must not acknowledge the next
            // command too.
            kind = FExpectedKind;
            FExpectedKind = TReplyKind::None;
        }
        ActOnReply(kind);
        return true;
    }
    const std::int32_t length = frame[3];
    if (held < length + 4) {
        return false;
    }
    if (length == 0 || Checksum8(frame, length + 4) != frame[length + 3]) {
        ResetRxBuffer();
        return false;
    }
    if (frame[4] == kVersionReplyCode && FRun.State() == ssIdentify) {
        FRun.HandleVersionReply(frame, length + 4);
    }
    return true;
}

}  // namespace zov
