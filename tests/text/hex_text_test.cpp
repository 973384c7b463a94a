/*
 * Checks two hex formatters: one writes a single number with as many digit pairs as it needs, the
 * other writes a byte array with a space after each byte. The second also limits its count, which
 * has a table of its own.
 */
#include "text/hex_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace zov {
namespace {

struct HexCase {
    std::uint32_t value;
    const char* text;
};

class ByteToHexTextTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ByteToHexTextTest, GivesAnEvenNumberOfUpperCaseDigits) {
    EXPECT_EQ(ByteToHexText(GetParam().value), GetParam().text);
}

// An odd number of digits gets a leading zero: 291 is 0x123 and becomes "0123", and 1048575, five
// digits long, becomes "0FFFFF".
INSTANTIATE_TEST_SUITE_P(Cases, ByteToHexTextTest,
                         ::testing::Values(HexCase{0, "00"}, HexCase{5, "05"}, HexCase{15, "0F"},
                                           HexCase{171, "AB"}, HexCase{255, "FF"},
                                           HexCase{291, "0123"}, HexCase{4096, "1000"},
                                           HexCase{65535, "FFFF"}, HexCase{1048575, "0FFFFF"},
                                           HexCase{0xFFFFFFFF, "FFFFFFFF"}));

TEST(HexText, ThreeCharactersPerByte) {
    const std::uint8_t bytes[] = {0x00, 0x0A, 0xFF};
    EXPECT_EQ(HexText(bytes, 3), "00 0A FF ");
    EXPECT_EQ(HexText(bytes, 0), "");
    // With a count of 0 a null pointer is accepted.
    EXPECT_EQ(HexText(nullptr, 0), "");
}

struct CountCase {
    std::uint32_t count;
    std::size_t formatted;  // bytes that make it into the text
};

class HexTextCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(HexTextCountTest, KeepsTheLow16BitsAndCapsAt32768) {
    // 0x20000 bytes are more than the largest count in the table, 0x1FFFF, so the buffer covers
    // even the full count.
    const std::vector<std::uint8_t> bytes(0x20000, 0x5A);
    const std::string text = HexText(bytes.data(), GetParam().count);
    ASSERT_EQ(text.size(), GetParam().formatted * 3);
    // For an empty text, size() - 3 would wrap round and substr would throw.
    if (!text.empty()) {
        EXPECT_EQ(text.substr(text.size() - 3), "5A ");
    }
}

// The cut to 16 bits comes before the cap: 0x10003 leaves 3, while 0x1FFFF leaves 65535, which is
// then capped at 32768.
INSTANTIATE_TEST_SUITE_P(Cases, HexTextCountTest,
                         ::testing::Values(CountCase{32767, 32767}, CountCase{32768, 32768},
                                           CountCase{32769, 32768}, CountCase{40000, 32768},
                                           CountCase{0x10000, 0},  // low 16 bits are 0
                                           CountCase{0x10003, 3}, CountCase{0x1FFFF, 32768}));

}  // namespace
}  // namespace zov
