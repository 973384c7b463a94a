#include "image/text_records.h"

namespace zov {

namespace {

int HexDigit(char C) {
    if (C >= '0' && C <= '9') {
        return C - '0';
    }
    if (C >= 'A' && C <= 'F') {
        return C - 'A' + 10;
    }
    if (C >= 'a' && C <= 'f') {
        return C - 'a' + 10;
    }
    return -1;
}

}  // namespace

THexError::THexError(int Line, const std::string& What)
    : std::runtime_error("line " + std::to_string(Line) + ": " + What), FLine(Line) {}

std::vector<std::uint8_t> HexPairs(std::string_view Digits, int Line) {
    if (Digits.size() % 2 != 0) {
        throw THexError(Line, "odd number of hex digits");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(Digits.size() / 2);
    for (std::size_t i = 0; i < Digits.size(); i += 2) {
        const int high = HexDigit(Digits[i]);
        const int low = HexDigit(Digits[i + 1]);
        if (high < 0 || low < 0) {
            throw THexError(Line, "bad hex digit");
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::vector<std::string> TextLines(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // Blank lines are kept so that callers' line numbers match the text, but a final line end adds
    // no extra line: "a\n\nb\n" gives "a", "" and "b".
    while (pos < Text.size()) {
        std::size_t end = Text.find('\n', pos);
        if (end == std::string::npos) {
            end = Text.size();
        }
        std::string line = Text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Use is flagged apart from the contents because any byte value can be real data.
TDataRuns::TDataRuns() : FMemory(kAddressSpace), FUsed(kAddressSpace) {}

void TDataRuns::Put(int Line, std::size_t Address, const std::uint8_t* Data, std::size_t Count) {
    if (Address + Count > kAddressSpace) {
        throw THexError(Line, "data past address 0xFFFF");
    }
    for (std::size_t i = 0; i < Count; ++i) {
        // Giving a byte twice is an error even when both values agree. Bytes placed before the
        // clash stay placed.
        if (FUsed[Address + i]) {
            throw THexError(Line, "data overlaps earlier data");
        }
        FUsed[Address + i] = true;
        FMemory[Address + i] = Data[i];
    }
}

THexImage TDataRuns::Runs() const {
    THexImage image;
    for (std::size_t a = 0; a < kAddressSpace;) {
        if (!FUsed[a]) {
            ++a;
            continue;
        }
        // Records that touch become one run: 16 bytes at 0x0100 and 16 at 0x0110 give 32 bytes
        // under 0x0100.
        auto& run = image[static_cast<std::uint16_t>(a)];
        while (a < kAddressSpace && FUsed[a]) {
            run.push_back(FMemory[a]);
            ++a;
        }
    }
    return image;
}

}  // namespace zov
