// A description of any container, damaged ones included, and its data back as runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/intel_hex.h"

namespace zov {

struct TRecordReport {
    std::size_t Index = 0;
    std::size_t Offset = 0;  // of the record's two key bytes
    std::uint16_t Key = 0;
    bool HasPrefix = false;  // the four body bytes that give address and length are there
    std::uint16_t Address = 0;
    std::size_t DataLength = 0;  // L, 1 to 256
    bool Complete = false;       // the whole record lies inside the file
    bool ChecksumOk = false;
    std::vector<std::uint8_t> Data;  // descrambled data bytes of a complete record
    // Why the loader refuses this record (UTF-8), or empty.
    std::string Problem;
};

// The addresses one record writes.
struct TRecordSpan {
    std::size_t Index = 0;
    std::uint16_t Address = 0;
    std::size_t Length = 0;
};

struct TContainerReport {
    std::size_t Size = 0;
    std::uint16_t HeaderKey = 0;
    bool HeaderComplete = false;  // the file holds all 60 header bytes
    bool HeaderOk = false;        // header checksum matches
    std::string Version;          // trimmed, Windows-1250 as stored
    std::string BuildTime;
    std::string KindCode;
    std::vector<TRecordReport> Records;
    // Why the loader would refuse the container (UTF-8); empty when it would accept it.
    std::string Problem;
    // Legal but worth a look: records that write over earlier ones.
    std::vector<std::string> Warnings;
    // Refused records past the first kListedLimit, whose Problem is left empty.
    std::size_t UnlistedProblems = 0;
};

// A file within zovimg's input bound can hold half a million records: only so many
// refused records and overlaps are described in words.
inline constexpr std::size_t kListedLimit = 100;

// Reads the container as the loader does, but carries on past every fault.
TContainerReport DescribeContainer(std::span<const std::uint8_t> Bytes);

// One line for each record that writes over addresses of an earlier one, at most
// kListedLimit and then a line that counts the rest. Legal: the device keeps the later
// bytes, so a record may patch another.
std::vector<std::string> OverlapWarnings(const std::vector<TRecordSpan>& Spans);

// What the device would hold after programming the container (a later record wins
// where records overlap); throws std::runtime_error when the loader would refuse it.
THexImage UnpackContainer(std::span<const std::uint8_t> Bytes);

}  // namespace zov
