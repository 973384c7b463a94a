// Byte layout of the firmware container and the small rules shared by the loader,
// the writer and the inspector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zov {

// Container: header key, scrambled header, then records back to back.
inline constexpr std::size_t kKeySize = 2;
inline constexpr std::size_t kHeaderSize = 58;
inline constexpr std::size_t kRecordsOffset = kKeySize + kHeaderSize;

// Descrambled header.
inline constexpr std::size_t kVersionOffset = 0;
inline constexpr std::size_t kVersionSize = 10;
inline constexpr std::size_t kBuildTimeOffset = 10;
inline constexpr std::size_t kBuildTimeSize = 15;
inline constexpr std::size_t kKindCodeOffset = 25;
inline constexpr std::size_t kKindCodeSize = 2;
inline constexpr std::size_t kHeaderChecksumOffset = 57;

// Record body: command, address high, address low, length byte, data, checksum.
inline constexpr std::size_t kBodyPrefixSize = 4;
inline constexpr std::size_t kMaxRecordData = 256;
// The device's memory: record data must end at 0xFFFF or below.
inline constexpr std::size_t kAddressSpace = 0x10000;

// Capacities of the header texts as stored.
inline constexpr std::size_t kVersionCapacity = 10;
inline constexpr std::size_t kBuildTimeCapacity = 20;
inline constexpr std::size_t kKindCodeCapacity = 2;
inline constexpr std::size_t kFilePathCapacity = 255;

inline std::uint16_t KeyOf(std::uint8_t Low, std::uint8_t High) {
    return static_cast<std::uint16_t>(High << 8 | Low);
}

// The length byte 0 stands for 256 data bytes.
inline std::size_t DataLengthOf(std::uint8_t LengthByte) {
    return LengthByte == 0 ? kMaxRecordData : LengthByte;
}

// Drops leading and trailing bytes of value 0x20 or below (blanks, controls, zeros).
std::string TrimText(const std::string& Text);

// One or two zero digits, or a sign followed by one zero digit.
bool IsDecimalZero(const std::string& Trimmed);

// Sum modulo 256 of Count bytes.
std::uint8_t SumOf(const std::uint8_t* Bytes, std::size_t Count);

// Where a record lies: Index counts from 0, Offset is the position of its key bytes.
struct TRecordPlace {
    std::size_t Index = 0;
    std::size_t Offset = 0;
    std::uint16_t Key = 0;
};

// The loader's refusals of a record, each naming the record.
std::string RecordChecksumMessage(std::size_t Index, std::size_t Offset);
std::string TruncatedRecordMessage(std::size_t Index, std::size_t Offset);
std::string RecordCommandMessage(const TRecordPlace& Place, std::uint8_t Command);
std::string RecordPastTopMessage(const TRecordPlace& Place, std::uint16_t Address,
                                 std::size_t Length);

}  // namespace zov
