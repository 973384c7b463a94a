/*
 * Builds the request and answer frames of an exchange from a key and plain bytes. Scrambled frames
 * carry their key in a clear header, and the caller owns the running state that scrambles the
 * rest. The simple commands go through SimCommand, which runs one state across both frames, while
 * SimRecord restarts it for the answer. The version and loader entry frames are not scrambled.
 */
#include "support/sim_frames.h"

#include <stdexcept>

#include "link/frames.h"

namespace zov::test {

namespace {

// Header EE EE 00 kh kl, then Plain scrambled from State.
TBytes Scrambled(std::uint16_t Key, const TBytes& Plain, std::uint16_t& State) {
    // The key goes high byte first, so 0x0F2A is sent as 0F 2A; the header does not advance State.
    TBytes frame = {kScrambledSync, kScrambledSync, 0x00, static_cast<std::uint8_t>(Key >> 8),
                    static_cast<std::uint8_t>(Key & 0xFF)};
    const TBytes scrambled = ScrambledBytes(Plain, State);
    frame.insert(frame.end(), scrambled.begin(), scrambled.end());
    return frame;
}

}  // namespace

TBytes ScrambledBytes(const TBytes& Plain, std::uint16_t& State) {
    TBytes out;
    for (const std::uint8_t p : Plain) {
        out.push_back(ScrambleByte(p, State));
    }
    return out;
}

TSimExchange SimCommand(std::uint16_t Key, const TBytes& PlainPayload, const TBytes& PlainAnswer) {
    std::uint16_t state = Key;
    TSimExchange exchange;
    exchange.Request = Scrambled(Key, PlainPayload, state);
    // This must follow the request, which leaves state where the answer's first byte continues.
    exchange.Answer = Scrambled(Key, PlainAnswer, state);
    return exchange;
}

TSimExchange SimProbe(std::uint16_t Key) {
    // The expected answer is the probe's bytes in reverse order.
    return SimCommand(Key, TBytes(kLoaderProbe.begin(), kLoaderProbe.end()),
                      TBytes(kLoaderProbe.rbegin(), kLoaderProbe.rend()));
}

TSimExchange SimErase(std::uint16_t Key, int Bank) {
    const auto code = static_cast<std::uint8_t>(Bank);
    return SimCommand(Key, {code}, {code, kEraseAck});
}

TSimExchange SimWriteStart(std::uint16_t Key) {
    return SimCommand(Key, {kWriteStart}, {kWriteStart});
}

TSimExchange SimEnd(std::uint16_t Key) {
    const TBytes end(kWriteEnd.begin(), kWriteEnd.end());
    return SimCommand(Key, end, end);
}

TSimExchange SimFinal(std::uint16_t Key) {
    return SimCommand(Key, {kFinalCommand}, {kFinalCommand});
}

TSimExchange SimRecord(std::uint16_t Key, std::uint16_t Address, const TBytes& Data,
                       std::uint8_t ChecksumError) {
    // The length byte holds only the low eight bits, so 256 is stored as 0; empty data would look
    // the same and is refused.
    if (Data.empty() || Data.size() > 256) {
        throw std::invalid_argument("a record carries 1 to 256 data bytes");
    }
    TBytes body = {kRecordCommand, static_cast<std::uint8_t>(Address >> 8),
                   static_cast<std::uint8_t>(Address & 0xFF),
                   static_cast<std::uint8_t>(Data.size() & 0xFF)};
    body.insert(body.end(), Data.begin(), Data.end());
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : body) {
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    // The sum wraps at 256 and covers command, address, length and data. A ChecksumError of 0xFF
    // therefore lowers it by one.
    body.push_back(static_cast<std::uint8_t>(sum + ChecksumError));
    std::uint16_t state = Key;
    TSimExchange exchange;
    exchange.Request = Scrambled(Key, body, state);
    // Restarting from the key makes the answer independent of address and data, which RecordAckOf
    // relies on.
    state = Key;
    exchange.Answer = Scrambled(Key, TBytes(kRecordAck.begin(), kRecordAck.end()), state);
    return exchange;
}

TBytes SimVersionReply(std::array<std::uint8_t, 3> Digits, std::uint8_t Flag) {
    TBytes reply = {kPlainSync, kPlainSync, kVersionReplyByte2, 6,         kVersionReplyCode,
                    Flag,       Digits[0],  Digits[1],          Digits[2], 0};
    // The last byte is 0 while Checksum8 runs over the whole reply, then the result replaces it.
    reply.back() = Checksum8(reply.data(), static_cast<std::int32_t>(reply.size()));
    return reply;
}

TBytes SimVersionRequest() {
    return TBytes(kVersionRequest.begin(), kVersionRequest.end());
}

TBytes SimLoaderEntry() {
    return TBytes(kLoaderEntryRequest.begin(), kLoaderEntryRequest.end());
}

}  // namespace zov::test
