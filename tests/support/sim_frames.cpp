/*
 * Builds the expected bytes of both directions of each exchange. The scrambled exchanges start
 * from a 16-bit key: SimCommand carries one running state through the request and on into the
 * answer, and the simple commands only choose the plain bytes to hand it. SimRecord does its own
 * scrambling because its answer starts over from the key. The version frames and the loader entry
 * request are returned unscrambled.
 */
#include "support/sim_frames.h"

#include <stdexcept>

#include "link/frames.h"

namespace zov::test {

namespace {

// Header EE EE 00 kh kl, then Plain scrambled from State.
TFrame Scrambled(std::uint16_t Key, const TFrame& Plain, std::uint16_t& State) {
    // The key travels in clear, high byte first: 0x1234 ends the header with 12 34. The header
    // does not advance State.
    TFrame frame = {kScrambledSync, kScrambledSync, 0x00, static_cast<std::uint8_t>(Key >> 8),
                    static_cast<std::uint8_t>(Key & 0xFF)};
    const TFrame scrambled = ScrambledBytes(Plain, State);
    frame.insert(frame.end(), scrambled.begin(), scrambled.end());
    return frame;
}

}  // namespace

TFrame ScrambledBytes(const TFrame& Plain, std::uint16_t& State) {
    TFrame out;
    for (const std::uint8_t p : Plain) {
        out.push_back(ScrambleByte(p, State));
    }
    return out;
}

TSimExchange SimCommand(std::uint16_t Key, const TFrame& PlainPayload, const TFrame& PlainAnswer) {
    std::uint16_t state = Key;
    TSimExchange exchange;
    // The request must be built first: it leaves the state where the answer goes on. Swapping
    // these two lines would change the bytes of both frames.
    exchange.Request = Scrambled(Key, PlainPayload, state);
    exchange.Answer = Scrambled(Key, PlainAnswer, state);
    return exchange;
}

TSimExchange SimProbe(std::uint16_t Key) {
    // The answer to the probe is the probe's own bytes in reverse order.
    return SimCommand(Key, TFrame(kLoaderProbe.begin(), kLoaderProbe.end()),
                      TFrame(kLoaderProbe.rbegin(), kLoaderProbe.rend()));
}

TSimExchange SimErase(std::uint16_t Key, int Bank) {
    const auto code = static_cast<std::uint8_t>(Bank);
    return SimCommand(Key, {code}, {code, kEraseAck});
}

TSimExchange SimWriteStart(std::uint16_t Key) {
    return SimCommand(Key, {kWriteStart}, {kWriteStart});
}

TSimExchange SimEnd(std::uint16_t Key) {
    const TFrame end(kWriteEnd.begin(), kWriteEnd.end());
    return SimCommand(Key, end, end);
}

TSimExchange SimFinal(std::uint16_t Key) {
    return SimCommand(Key, {kFinalCommand}, {kFinalCommand});
}

TSimExchange SimRecord(std::uint16_t Key, std::uint16_t Address, const TFrame& Data,
                       std::uint8_t ChecksumError) {
    // The length field is one byte, so 256 is sent as 0. An empty record would give the same 0,
    // which is why it is refused here.
    if (Data.empty() || Data.size() > 256) {
        throw std::invalid_argument("a record carries 1 to 256 data bytes");
    }
    TFrame body = {kRecordCommand, static_cast<std::uint8_t>(Address >> 8),
                   static_cast<std::uint8_t>(Address & 0xFF),
                   static_cast<std::uint8_t>(Data.size() & 0xFF)};
    body.insert(body.end(), Data.begin(), Data.end());
    // The sum covers command, address, length and data, modulo 256: a running sum of 0x80 plus a
    // byte 0x90 leaves 0x10.
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : body) {
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    // A non-zero ChecksumError spoils only this byte; the answer built below is the same
    // acknowledgement either way.
    body.push_back(static_cast<std::uint8_t>(sum + ChecksumError));
    std::uint16_t state = Key;
    TSimExchange exchange;
    exchange.Request = Scrambled(Key, body, state);
    // Without this reset the acknowledgement would go on from the state after the request, as in
    // SimCommand.
    state = Key;
    exchange.Answer = Scrambled(Key, TFrame(kRecordAck.begin(), kRecordAck.end()), state);
    return exchange;
}

TFrame SimVersionReply(std::array<std::uint8_t, 3> Digits, std::uint8_t Flag) {
    TFrame reply = {kPlainSync, kPlainSync, kVersionReplyByte2, 6,         kVersionReplyCode,
                    Flag,       Digits[0],  Digits[1],          Digits[2], 0};
    // The last byte is still 0 while Checksum8 runs over all ten bytes; its result then takes that
    // place.
    reply.back() = Checksum8(reply.data(), static_cast<std::int32_t>(reply.size()));
    return reply;
}

TFrame SimVersionRequest() {
    return TFrame(kVersionRequest.begin(), kVersionRequest.end());
}

TFrame SimLoaderEntry() {
    return TFrame(kLoaderEntryRequest.begin(), kLoaderEntryRequest.end());
}

}  // namespace zov::test
