#include "protocol/datamod.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "link/command_answer.h"
#include "protocol/device_line.h"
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
    : Comm(Ui), FLog(Log), FRun(Run), FKeys([this] { return RandomKey(); }) {
    ConfigureComm();
    DataModuleCreate(Seed);
    FRecords = FKeys.Rekey(Records);
}

TDataMod::TDataMod(TUiThread& Ui, TLog& Log, const TRecordList& Records, TReplyTarget& Run,
                   TKeyDraw Draw)
    : Comm(Ui),
      FLog(Log),
      FRun(Run),
      FKeys(Draw ? std::move(Draw) : TKeyDraw([this] { return RandomKey(); })) {
    ConfigureComm();
    DataModuleCreate(ClockSeed());  // used only without a Draw of its own
    FRecords = FKeys.Rekey(Records);
}

void TDataMod::ConfigureComm() {
    Comm.SetBaudRate(kDeviceLine.BaudRate);
    Comm.SetParity(kDeviceLine.Parity);
    Comm.SetStopbits(kDeviceLine.Stopbits);
    Comm.SetDatabits(kDeviceLine.Databits);
    Comm.ReadBufferSize = 1024;
    Comm.WriteBufferSize = 1024;
    Comm.OnRxCharSignal = [this](TComm64& Sender, std::int32_t Count) {
        CommRxCharSignal(Sender, Count);
    };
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

bool TDataMod::SendPlain(const std::array<std::uint8_t, 5>& Request) {
    const auto length = static_cast<std::int32_t>(Request.size());
    return SendFrame(Request.data(), length) == length;
}

void TDataMod::StartScrambledFrame(std::uint16_t Key) {
    FWork.fill(0);
    const auto header = ScrambledHeader(Key);
    std::copy(header.begin(), header.end(), FWork.begin());
}

std::uint16_t TDataMod::BuildScrambled(std::uint16_t Key, const std::uint8_t* Payload, int Length) {
    StartScrambledFrame(Key);
    std::memcpy(FWork.data() + kScrambledHeaderLength, Payload, static_cast<std::size_t>(Length));
    std::int32_t count = 0;
    // The range ends on the last payload byte: three bytes after the five-byte header occupy 5 to
    // 7. The returned state is where the answer's scrambling goes on.
    return ScrambleBuffer(FWork, kScrambledHeaderLength, kScrambledHeaderLength + Length - 1, Key,
                          FWork, count);
}

std::uint16_t TDataMod::StoreExpected(std::uint16_t Key, std::uint16_t State,
                                      const std::uint8_t* Answer, int Length, TReplyKind Kind,
                                      std::int32_t Index, std::size_t Echo) {
    std::uint16_t after = State;
    const TBytes scrambled =
        ScrambledAnswer(std::span(Answer, static_cast<std::size_t>(Length)), after);
    FAwaited.Await(Key, scrambled, Kind, Index, Echo);
    return after;
}

TSendOutcome TDataMod::SendScrambledCommand(std::uint16_t Key, const std::uint8_t* Payload,
                                            int Length, const std::uint8_t* Answer,
                                            int AnswerLength, TReplyKind Kind, std::size_t Echo) {
    FKey = Key;
    FKey = BuildScrambled(FKey, Payload, Length);
    FKey = StoreExpected(Key, FKey, Answer, AnswerLength, Kind, -1, Echo);
    const std::int32_t length = kScrambledHeaderLength + Length;
    return {length, SendFrame(FWork.data(), length) == length};
}

// Leaves the probe in FWork for the caller to send and awaits the same three bytes in reverse
// order, scrambled on from the probe's end. Each call draws a new key, even for a repeat.
void TDataMod::BuildProbe(TReplyKind Kind) {
    std::array<std::uint8_t, 3> reversed{};
    std::reverse_copy(kLoaderProbe.begin(), kLoaderProbe.end(), reversed.begin());
    const std::uint16_t key = FKeys.CommandKey(kLoaderProbe, reversed);
    FKey = BuildScrambled(key, kLoaderProbe.data(), static_cast<int>(kLoaderProbe.size()));
    FKey = StoreExpected(key, FKey, reversed.data(), 3, Kind);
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

namespace {

constexpr std::int32_t kProbeFrameLength = kScrambledHeaderLength + 3;
constexpr auto kPlainRequestLength = static_cast<std::int32_t>(kVersionRequest.size());

}  // namespace

// Asks in two ways at once: a version reply and a probe answer are both acted on in ssIdentify.
// The probe goes out even if the first write failed, and Written needs both. LineBytes is 5 + 8 =
// 13, which LineMilliseconds turns into 14.
TSendOutcome TDataMod::SendIdentify() {
    const bool request = SendPlain(kVersionRequest);
    BuildProbe(TReplyKind::IdentifyProbe);
    LogExpected("fndZov --- wOczek ");
    const bool probe = SendFrame(FWork.data(), kProbeFrameLength) == kProbeFrameLength;
    return {kPlainRequestLength + kProbeFrameLength, request && probe};
}

// LoaderProbe differs from IdentifyProbe, so the first send after SendIdentify discards the keys
// awaited from there, and late answers to those probes are passed over.
TSendOutcome TDataMod::SendLoaderEntry() {
    const bool request = SendPlain(kLoaderEntryRequest);
    BuildProbe(TReplyKind::LoaderProbe);
    const bool probe = SendFrame(FWork.data(), kProbeFrameLength) == kProbeFrameLength;
    LogExpected(" --- wOczek ");
    return {kPlainRequestLength + kProbeFrameLength, request && probe};
}

TSendOutcome TDataMod::SendErase(int Bank) {
    const std::uint8_t code = Bank == 2 ? kEraseBank2 : kEraseBank1;
    // The bank code and the acknowledgement: an answer of the bank code and any other
    // byte reports that the bank was not erased.
    const std::uint8_t answer[] = {code, kEraseAck};
    const std::uint16_t key = FKeys.CommandKey({&code, 1}, answer);
    return SendScrambledCommand(key, &code, 1, answer, 2,
                                Bank == 2 ? TReplyKind::Erase2 : TReplyKind::Erase1, 1);
}

// ActOnReply has no move for this kind: the answer is consumed from the buffer but leaves the
// run's state as it is.
TSendOutcome TDataMod::SendWriteStart() {
    const std::uint16_t key = FKeys.CommandKey({&kWriteStart, 1}, {&kWriteStart, 1});
    return SendScrambledCommand(key, &kWriteStart, 1, &kWriteStart, 1, TReplyKind::WriteStart);
}

TSendOutcome TDataMod::SendEnd() {
    const std::uint16_t key = FKeys.CommandKey(kWriteEnd, kWriteEnd);
    return SendScrambledCommand(key, kWriteEnd.data(), 2, kWriteEnd.data(), 2,
                                TReplyKind::WriteEnd);
}

// The key is fixed, not drawn. TRunKeys gives kFinalCommandSeed to no record and no other command,
// so the answer is still told apart by its key; a repeat sends the same frame again.
TSendOutcome TDataMod::SendFinalize() {
    return SendScrambledCommand(kFinalCommandSeed, &kFinalCommand, 1, &kFinalCommand, 1,
                                TReplyKind::Final);
}

TSendOutcome TDataMod::SendRecord(std::int32_t Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FRecords.size()) {
        return {0, false};
    }
    const TLDane& record = FRecords[static_cast<std::size_t>(Index)];
    const std::int32_t length =
        std::min<std::int32_t>(record.Length, static_cast<std::int32_t>(record.RawBytes.size()));
    // The loader refuses records this long; a frame never exceeds its buffer.
    if (kScrambledHeaderLength + length > kMaxFrameLength) {
        return {0, false};
    }
    FKey = record.Key;
    StartScrambledFrame(record.Key);
    // Scrambled with the record's key of this run when the module was made.
    std::memcpy(FWork.data() + kScrambledHeaderLength, record.RawBytes.data(),
                static_cast<std::size_t>(length));
    // The acknowledgement is scrambled from the record's key itself, not from the state after the
    // body, so it is the same for every send of the record. Index lets StoreExpected tell a repeat
    // from the next record.
    FKey = StoreExpected(record.Key, record.Key, kRecordAck.data(), 2, TReplyKind::Record, Index);
    const std::int32_t frame = kScrambledHeaderLength + length;
    const bool written = SendFrame(FWork.data(), frame) == frame;
    LogExpected(std::to_string(Index) + " --- wOczek ");
    return {frame, written};
}

// ---- receive side ----

std::int32_t TDataMod::RoomFor(std::int32_t Count) {
    if (Count <= 0) {
        return 0;
    }
    // More than the buffer holds stays in the port's queue for the next event.
    const std::int32_t wanted = std::min(Count, kRxBufferSize);
    // With 1000 bytes held, 24 more just fit, but 30 would make 1030, so the held bytes are
    // dropped and the new ones go to the start. The caller must therefore read FRxCount only after
    // this call.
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
    // The whole buffer is scanned each time, so a frame split over several chunks is found once
    // its last byte is in. After a match everything is dropped, bytes behind the frame included.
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
    // Read once and handed back as From: if the run leaves this state in the meantime, MoveState
    // takes no effect. The kind None fits neither the probe test nor a table row, so it changes
    // nothing.
    const TFlashState state = FRun.State();
    const bool probe = Kind == TReplyKind::IdentifyProbe || Kind == TReplyKind::LoaderProbe;
    if ((state == ssIdentify || state == ssLoaderProbe) && probe) {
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

void TDataMod::ActOnRefusal(TReplyKind Kind) {
    const int bank = Kind == TReplyKind::Erase2 ? 2 : 1;
    if (FLog.Wanted()) {
        FLog.LogLine("erase " + std::to_string(bank) + " --- the device reported a failure");
    }
    const TFlashState state = FRun.State();
    if ((state == ssErase1 && Kind == TReplyKind::Erase1) ||
        (state == ssErase2 && Kind == TReplyKind::Erase2)) {
        FRun.HandleRefusal(state);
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
        const std::optional<TReplyKind> kind = FAwaited.Take(Buffer, p, Count);
        if (!kind) {
            // Not consumed: the frame answers nothing, and the good answer may follow it.
            if (const auto refused = FAwaited.TakeRefusal(Buffer, p, Count)) {
                ActOnRefusal(*refused);
            }
            return false;
        }
        ActOnReply(*kind);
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
