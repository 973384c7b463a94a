/*
 * Turns option text into numbers, bytes and command ids. Two digit helpers and one bounded number
 * reader carry the work, and malformed text comes back as an empty optional, without exceptions.
 * The functions keep no state, so the same text can be checked first and read again later with the
 * same result.
 */
#include "zovsim/sim_arguments.h"

#include <cctype>
#include <charconv>

#include "zovsim/frame_reader.h"

namespace zov {

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// Accepts digits alone, so signs and blanks fail. The limit of seven characters is tested first
// and keeps the sum within int: 9999999 still fits and is then refused as too large. Leading zeros
// count towards the seven.
std::optional<int> ParseCount(const std::string& Text) {
    constexpr int kLargest = 1000000;
    if (Text.empty() || Text.size() > 7) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : Text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > kLargest) {
        return std::nullopt;
    }
    return value;
}

// Gives 0 to 15, or -1 for anything else. The cast to unsigned char is needed because tolower is
// undefined for negative values.
int HexDigit(char C) {
    if (IsDigit(C)) {
        return C - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::array<std::uint8_t, 3>> ParseSimVersion(const std::string& Text) {
    if (Text.size() != 4 || !IsDigit(Text[0]) || Text[1] != '.' || !IsDigit(Text[2]) ||
        !IsDigit(Text[3])) {
        return std::nullopt;
    }
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(Text[0] - '0'),
                                       static_cast<std::uint8_t>(Text[2] - '0'),
                                       static_cast<std::uint8_t>(Text[3] - '0')};
}

// Splits at the first colon; a second one, as in 1:2:3, lands in the right part and fails there as
// a non-digit.
std::optional<std::pair<int, int>> ParseSimPair(const std::string& Text) {
    const auto colon = Text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const auto first = ParseCount(Text.substr(0, colon));
    const auto second = ParseCount(Text.substr(colon + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    return std::pair{*first, *second};
}

// The ids must equal those TSimDevice::AnswerOrHold builds: the bank for an erase, the index for a
// record and -1 for the others.
std::optional<std::vector<TSimCommandId>> ParseSimLateCommand(const std::string& Text) {
    const auto id = [](TRxKind Kind, int Index) {
        return TSimCommandId{static_cast<int>(Kind), Index};
    };
    if (Text == "probe") {
        return std::vector{id(TRxKind::Probe, -1)};
    }
    if (Text == "erase") {
        return std::vector{id(TRxKind::Erase, 1), id(TRxKind::Erase, 2)};
    }
    if (Text == "start") {
        return std::vector{id(TRxKind::WriteStart, -1)};
    }
    if (Text == "end") {
        return std::vector{id(TRxKind::End, -1)};
    }
    if (const auto index = ParseCount(Text)) {
        return std::vector{id(TRxKind::Record, *index)};
    }
    return std::nullopt;
}

// Separators are skipped only between bytes, so "00 FF" and "00FF" give the same two bytes, while
// "0 0" fails on the blank after the first digit. Text without a single byte is refused.
std::optional<std::vector<std::uint8_t>> ParseSimHexBytes(const std::string& Text) {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c == ' ' || c == ':' || c == ',') {
            ++i;
            continue;
        }
        if (i + 1 >= Text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(c);
        const int low = HexDigit(Text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace zov
