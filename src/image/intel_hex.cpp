#include "image/intel_hex.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zov {

namespace {

enum : std::uint8_t {
    kDataRecord = 0x00,
    kEndRecord = 0x01,
    kSegmentRecord = 0x02,
    kStartSegmentRecord = 0x03,
    kLinearRecord = 0x04,
    kStartLinearRecord = 0x05,
};

// The bytes of one ':'-line; throws on anything that is not a well-formed record.
std::vector<std::uint8_t> LineBytes(const std::string& Line, int Number) {
    if (Line.empty() || Line[0] != ':') {
        throw THexError(Number, "the line does not start with ':'");
    }
    std::vector<std::uint8_t> bytes = HexPairs(std::string_view(Line).substr(1), Number);
    if (bytes.size() < 5) {
        throw THexError(Number, "record too short");
    }
    if (bytes.size() != bytes[0] + 5u) {
        throw THexError(Number, "record length does not match its byte count");
    }
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    if (sum != 0) {
        throw THexError(Number, "bad checksum");
    }
    return bytes;
}

std::string HexByte(std::uint8_t Value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[Value >> 4], kDigits[Value & 0x0F]};
}

}  // namespace

THexImage ReadIntelHex(const std::string& Text) {
    TDataRuns runs;
    std::size_t base = 0;
    bool ended = false;
    const std::vector<std::string> lines = TextLines(Text);
    int number = 0;
    int lastRecord = 0;
    for (const std::string& line : lines) {
        ++number;
        if (line.empty()) {
            continue;
        }
        lastRecord = number;
        // Two files joined end to end: what follows the first end would be lost unseen.
        if (ended) {
            throw THexError(number, "data after the end-of-file record");
        }
        const std::vector<std::uint8_t> bytes = LineBytes(line, number);
        const std::uint8_t count = bytes[0];
        const std::size_t offset = bytes[1] * 256u + bytes[2];
        switch (bytes[3]) {
            case kDataRecord:
                runs.Put(number, base + offset, bytes.data() + 4, count);
                break;
            case kEndRecord:
                if (count != 0) {
                    throw THexError(number, "end-of-file record carries data");
                }
                ended = true;
                break;
            case kSegmentRecord:
            case kLinearRecord: {
                if (count != 2) {
                    throw THexError(number, "extended address record needs 2 data bytes");
                }
                const std::size_t value = bytes[4] * 256u + bytes[5];
                base = bytes[3] == kSegmentRecord ? value * 16 : value << 16;
                break;
            }
            // Where a program starts means nothing to the device's loader.
            case kStartSegmentRecord:
            case kStartLinearRecord:
                if (count != 4) {
                    throw THexError(number, "start address record needs 4 data bytes");
                }
                break;
            default:
                throw THexError(number, "unsupported record type " + HexByte(bytes[3]) +
                                            ": only 00 to 05 are Intel HEX records");
        }
    }
    // Without its end the file may have been cut short, and the records lost are unknown.
    if (!ended) {
        throw THexError(std::max(lastRecord, 1),
                        "the file ends here without its end-of-file record (:00000001FF), so "
                        "it may be cut short: take the whole file again from the tool that "
                        "wrote it");
    }
    return runs.Runs();
}

std::string WriteIntelHex(const THexImage& Image, int BytesPerLine) {
    // The count field is one byte, hence 255; with 0 the inner loop would never advance.
    if (BytesPerLine < 1 || BytesPerLine > 255) {
        throw std::invalid_argument("bytes per line must be 1 to 255");
    }
    std::string text;
    for (const auto& [start, data] : Image) {
        // Without this check the 16-bit cast below would wrap the address. A run may end exactly
        // at 0xFFFF.
        if (start + data.size() > kAddressSpace) {
            throw std::invalid_argument("data run past address 0xFFFF");
        }
        for (std::size_t done = 0; done < data.size();) {
            const std::size_t n = std::min<std::size_t>(BytesPerLine, data.size() - done);
            const auto address = static_cast<std::uint16_t>(start + done);
            std::array<std::uint8_t, 4> head = {
                static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(address >> 8),
                static_cast<std::uint8_t>(address & 0xFF), kDataRecord};
            std::uint8_t sum = 0;
            text += ':';
            for (const std::uint8_t b : head) {
                text += HexByte(b);
                sum = static_cast<std::uint8_t>(sum + b);
            }
            for (std::size_t i = 0; i < n; ++i) {
                text += HexByte(data[done + i]);
                sum = static_cast<std::uint8_t>(sum + data[done + i]);
            }
            // For 01 00 00 00 AA the sum is 0xAB and the checksum 0x55; a sum of 0 gives 0x100,
            // which the cast turns into 0.
            text += HexByte(static_cast<std::uint8_t>(0x100 - sum));
            text += '\n';
            done += n;
        }
    }
    text += ":00000001FF\n";
    return text;
}

}  // namespace zov
