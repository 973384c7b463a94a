// The programmer's side of each exchange with the simulated device, built from the link
// primitives: the request frame and the answer a correct device gives to it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "link/frames.h"
#include "link/link_values.h"

namespace zov::test {

struct TSimExchange {
    TBytes Request;
    TBytes Answer;
};

// Plain scrambled byte by byte from State, which advances with each byte.
TBytes ScrambledBytes(const TBytes& Plain, std::uint16_t& State);

// A scrambled command: payload scrambled from Key, answer continuing from the state after it.
TSimExchange SimCommand(std::uint16_t Key, const TBytes& PlainPayload, const TBytes& PlainAnswer);
TSimExchange SimProbe(std::uint16_t Key);
TSimExchange SimErase(std::uint16_t Key, int Bank);
TSimExchange SimWriteStart(std::uint16_t Key);
TSimExchange SimEnd(std::uint16_t Key);
TSimExchange SimFinal(std::uint16_t Key = kFinalCommandSeed);
// A firmware record (data 1 to 256 bytes); the answer is scrambled from the key again.
// ChecksumError is added to the record's checksum byte.
TSimExchange SimRecord(std::uint16_t Key, std::uint16_t Address, const TBytes& Data,
                       std::uint8_t ChecksumError = 0);
// The running firmware's answer to the version request.
TBytes SimVersionReply(std::array<std::uint8_t, 3> Digits, std::uint8_t Flag);

TBytes SimVersionRequest();
TBytes SimLoaderEntry();

}  // namespace zov::test
