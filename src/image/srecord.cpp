#include "image/srecord.h"

namespace zov {

namespace {

struct TSRecord {
    // The digit as a character: compare with '1', not 1.
    char Type = 0;
    std::size_t Address = 0;
    std::vector<std::uint8_t> Data;
};

// Address bytes of each record type; 0 for the types this reader does not take.
std::size_t AddressBytes(char Type) {
    switch (Type) {
        case '0':
        case '1':
        case '5':
        case '9':
            return 2;
        case '2':
        case '6':
        case '8':
            return 3;
        default:
            return 0;
    }
}

TSRecord ParseLine(const std::string& Line, int Number) {
    if (Line.size() < 2 || (Line[0] != 'S' && Line[0] != 's')) {
        throw THexError(Number, "the line does not start with 'S'");
    }
    TSRecord record;
    record.Type = Line[1];
    const std::size_t addressBytes = AddressBytes(record.Type);
    if (addressBytes == 0) {
        throw THexError(Number,
                        std::string("unsupported record type S") + record.Type +
                            ": only S0, S1, S2, S5, S6, S8 and S9 are read (data below 64 KiB)");
    }
    const std::vector<std::uint8_t> bytes = HexPairs(std::string_view(Line).substr(2), Number);
    // count, address, checksum
    if (bytes.size() < 1 + addressBytes + 1) {
        throw THexError(Number, "record too short");
    }
    if (bytes.size() != bytes[0] + 1u) {
        throw THexError(Number, "record length does not match its byte count");
    }
    // The checksum is the ones' complement of the low byte of the sum of the other bytes.
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) {
        sum += b;
    }
    if ((sum & 0xFF) != 0xFF) {
        throw THexError(Number, "bad checksum");
    }
    for (std::size_t i = 0; i < addressBytes; ++i) {
        record.Address = record.Address * 256 + bytes[1 + i];
    }
    record.Data.assign(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(addressBytes),
                       bytes.end() - 1);
    return record;
}

}  // namespace

THexImage ReadSRecords(const std::string& Text, bool* Ended) {
    TDataRuns runs;
    std::size_t dataRecords = 0;
    bool ended = false;
    int number = 0;
    for (const std::string& line : TextLines(Text)) {
        ++number;
        if (line.empty()) {
            continue;
        }
        // Two files joined end to end: what follows the first end would be lost unseen.
        if (ended) {
            throw THexError(number, "data after the end record");
        }
        const TSRecord record = ParseLine(line, number);
        switch (record.Type) {
            case '1':
            case '2':
                runs.Put(number, record.Address, record.Data.data(), record.Data.size());
                ++dataRecords;
                break;
            case '5':
            case '6':
                if (!record.Data.empty()) {
                    throw THexError(number, "record count carries data");
                }
                if (record.Address != dataRecords) {
                    throw THexError(number, "record count " + std::to_string(record.Address) +
                                                " does not match the " +
                                                std::to_string(dataRecords) + " data records");
                }
                break;
            case '8':
            case '9':
                if (!record.Data.empty()) {
                    throw THexError(number, "end record carries data");
                }
                ended = true;
                break;
            default:  // S0: a header of free text
                break;
        }
    }
    if (Ended != nullptr) {
        *Ended = ended;
    }
    return runs.Runs();
}

}  // namespace zov
