#include "image/intel_hex.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zov {

namespace {

constexpr std::size_t kAddressSpace = 0x10000;

enum : std::uint8_t {
    kDataRecord = 0x00,
    kEndRecord = 0x01,
    kSegmentRecord = 0x02,
    kLinearRecord = 0x04,
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The bytes of one ':'-line; throws on anything that is not a well-formed record.
std::vector<std::uint8_t> LineBytes(const std::string& line, int number) {
    if (line.empty() || line[0] != ':') {
        throw THexError(number, "the line does not start with ':'");
    }
    const std::size_t digits = line.size() - 1;
    if (digits % 2 != 0) {
        throw THexError(number, "odd number of hex digits");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits / 2);
    for (std::size_t i = 1; i < line.size(); i += 2) {
        const int high = HexDigit(line[i]);
        const int low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0) {
            throw THexError(number, "bad hex digit");
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    if (bytes.size() < 5) {
        throw THexError(number, "record too short");
    }
    if (bytes.size() != bytes[0] + 5u) {
        throw THexError(number, "record length does not match its byte count");
    }
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    if (sum != 0) {
        throw THexError(number, "bad checksum");
    }
    return bytes;
}

std::string HexByte(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace

THexError::THexError(int Line, const std::string& What)
    : std::runtime_error("line " + std::to_string(Line) + ": " + What), FLine(Line) {}

THexImage ReadIntelHex(const std::string& Text) {
    std::vector<std::uint8_t> memory(kAddressSpace);
    std::vector<bool> used(kAddressSpace);
    std::size_t base = 0;
    bool ended = false;
    int number = 0;

    std::size_t pos = 0;
    while (pos < Text.size() && !ended) {
        std::size_t end = Text.find('\n', pos);
        if (end == std::string::npos) {
            end = Text.size();
        }
        std::string line = Text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::uint8_t> bytes = LineBytes(line, number);
        const std::uint8_t count = bytes[0];
        const std::size_t offset = bytes[1] * 256u + bytes[2];
        switch (bytes[3]) {
            case kDataRecord: {
                const std::size_t start = base + offset;
                if (start + count > kAddressSpace) {
                    throw THexError(number, "data past address 0xFFFF");
                }
                for (std::size_t i = 0; i < count; ++i) {
                    if (used[start + i]) {
                        throw THexError(number, "data overlaps earlier data");
                    }
                    used[start + i] = true;
                    memory[start + i] = bytes[4 + i];
                }
                break;
            }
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
            default:
                throw THexError(number, "unsupported record type " + HexByte(bytes[3]));
        }
    }
    if (!ended) {
        throw THexError(number + 1, "missing end-of-file record");
    }

    THexImage image;
    for (std::size_t a = 0; a < kAddressSpace;) {
        if (!used[a]) {
            ++a;
            continue;
        }
        auto& run = image[static_cast<std::uint16_t>(a)];
        while (a < kAddressSpace && used[a]) {
            run.push_back(memory[a]);
            ++a;
        }
    }
    return image;
}

std::string WriteIntelHex(const THexImage& Image, int BytesPerLine) {
    if (BytesPerLine < 1 || BytesPerLine > 255) {
        throw std::invalid_argument("bytes per line must be 1 to 255");
    }
    std::string text;
    for (const auto& [start, data] : Image) {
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
            text += HexByte(static_cast<std::uint8_t>(0x100 - sum));
            text += '\n';
            done += n;
        }
    }
    text += ":00000001FF\n";
    return text;
}

}  // namespace zov
