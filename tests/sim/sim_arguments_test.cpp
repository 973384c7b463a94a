/*
 * Checks the parsers that turn the simulator's argument texts into values: a well-formed text
 * gives its exact value, a malformed one an empty optional. Each test sets a few accepted forms
 * against near misses, and prints the refused text if it was taken after all.
 */
#include "zovsim/sim_arguments.h"

#include "zovsim/frame_reader.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

TEST(SimArguments, Version) {
    using TDigits = std::array<std::uint8_t, 3>;
    EXPECT_EQ(ParseSimVersion("2.05"), (TDigits{2, 0, 5}));
    EXPECT_EQ(ParseSimVersion("0.00"), (TDigits{0, 0, 0}));
    EXPECT_EQ(ParseSimVersion("9.99"), (TDigits{9, 9, 9}));
    // The form is exactly one digit, a dot and two digits. Nothing is trimmed or filled in, so "
    // 2.05" and "2.5" are refused.
    for (const char* bad : {"", "2.5", "205", "2,05", "12.05", "2.055", "a.bc", " 2.05"}) {
        EXPECT_FALSE(ParseSimVersion(bad).has_value()) << bad;
    }
}

TEST(SimArguments, Pair) {
    EXPECT_EQ(ParseSimPair("1:2"), (std::pair{1, 2}));
    EXPECT_EQ(ParseSimPair("0:0"), (std::pair{0, 0}));
    // The upper limit itself is accepted; 1000001 in the list below is the first value beyond it.
    EXPECT_EQ(ParseSimPair("17:1000000"), (std::pair{17, 1000000}));
    for (const char* bad : {"", "1", "1:", ":2", "1:2:3", "-1:2", "1:x", "1:1000001", "1: 2"}) {
        EXPECT_FALSE(ParseSimPair(bad).has_value()) << bad;
    }
}

TEST(SimArguments, HexBytes) {
    using TList = std::vector<std::uint8_t>;
    EXPECT_EQ(ParseSimHexBytes("00FF13"), (TList{0x00, 0xFF, 0x13}));
    EXPECT_EQ(ParseSimHexBytes("ee ee 00"), (TList{0xEE, 0xEE, 0x00}));
    // Separators may stand between bytes but not inside one: "1 2" is refused and not read as 01
    // 02 or as 12. Upper and lower case may be mixed.
    EXPECT_EQ(ParseSimHexBytes("AA:bb,Cc"), (TList{0xAA, 0xBB, 0xCC}));
    for (const char* bad : {"", " ", "F", "FFF", "GG", "0x12", "1 2"}) {
        EXPECT_FALSE(ParseSimHexBytes(bad).has_value()) << bad;
    }
}

TEST(SimArguments, LateCommand) {
    // An Index of -1 marks a command that has no number; an erase carries its bank there and a
    // record its position, counted from 0.
    const auto id = [](TRxKind Kind, int Index) {
        return TSimCommandId{static_cast<int>(Kind), Index};
    };
    const struct {
        const char* text;
        std::vector<TSimCommandId> ids;
    } good[] = {
        {"probe", {id(TRxKind::Probe, -1)}},
        {"erase", {id(TRxKind::Erase, 1), id(TRxKind::Erase, 2)}},
        {"start", {id(TRxKind::WriteStart, -1)}},
        {"end", {id(TRxKind::End, -1)}},
        {"0", {id(TRxKind::Record, 0)}},
        {"92", {id(TRxKind::Record, 92)}},
    };
    for (const auto& c : good) {
        EXPECT_EQ(ParseSimLateCommand(c.text), c.ids) << c.text;
    }
    // Words must match exactly, including case, and a number must be digits only, up to 1000000.
    for (const char* bad : {"", "final", "Probe", "erase1", "record", "-1", "1x", "1000001"}) {
        EXPECT_FALSE(ParseSimLateCommand(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace zov
