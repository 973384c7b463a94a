// The fixed values that the device, the firmware images and this tool share.
// Images and devices made for one set of values work only with that set.
#pragma once

#include <array>
#include <cstdint>

namespace zov {

// Scrambler addend K.
inline constexpr std::uint8_t kScramblerAddend = 0x4D;

// Payload of the loader probe.
inline constexpr std::array<std::uint8_t, 3> kLoaderProbe = {0x5A, 0xC3, 0x96};

// Key of the final command, used instead of a random one.
inline constexpr std::uint16_t kFinalCommandSeed = 0x2F71;

// Body byte 0 of every firmware record: the device's write-record command.
inline constexpr std::uint8_t kRecordCommand = 0x57;

// Byte 2 of the device's version reply.
inline constexpr std::uint8_t kVersionReplyByte2 = 0x01;

// Frame layout.
inline constexpr std::uint8_t kPlainSync = 0xFF;
inline constexpr std::uint8_t kScrambledSync = 0xEE;
inline constexpr int kScrambledHeaderLength = 5;  // EE EE 00 key-high key-low
inline constexpr std::uint8_t kVersionReplyCode = 0x80;

// The two plain requests, checksum included.
inline constexpr std::array<std::uint8_t, 5> kVersionRequest = {0xFF, 0xFF, 0x00, 0x80, 0x7E};
inline constexpr std::array<std::uint8_t, 5> kLoaderEntryRequest = {0xFF, 0xFF, 0x02, 0x0E, 0x0E};

// Scrambled command payloads (first payload byte says the command).
inline constexpr std::uint8_t kEraseBank1 = 0x01;
inline constexpr std::uint8_t kEraseBank2 = 0x02;
inline constexpr std::uint8_t kEraseAck = 0x03;
inline constexpr std::uint8_t kWriteStart = 0x12;
inline constexpr std::array<std::uint8_t, 2> kWriteEnd = {0x45, 0x4E};  // "EN"
inline constexpr std::uint8_t kFinalCommand = 0x10;
inline constexpr std::array<std::uint8_t, 2> kRecordAck = {0x4F, 0x01};  // "O", 1

// Work buffers hold 1025 bytes; a frame and the receive buffer at most 1024.
inline constexpr int kWorkBufferSize = 1025;
inline constexpr int kMaxFrameLength = 1024;

}  // namespace zov
