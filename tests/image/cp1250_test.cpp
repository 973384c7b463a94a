#include "image/cp1250.h"

#include <gtest/gtest.h>

#include "support/cp1250_table.h"

namespace zov {
namespace {

struct CodeCase {
    std::string cp1250;
    std::string utf8;
};

class Cp1250Test : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Cp1250Test, ConvertsBothWays) {
    EXPECT_EQ(Cp1250ToUtf8(GetParam().cp1250), GetParam().utf8);
    EXPECT_EQ(Utf8ToCp1250(GetParam().utf8), GetParam().cp1250);
}

// The last case needs its explicit length, since a plain literal would end at the zero byte and
// lose the b.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cp1250Test,
    ::testing::Values(CodeCase{"205 PL", "205 PL"}, CodeCase{"", ""},
                      CodeCase{"\xB9\xE6\xEA\xB3\xF1\xF3\x9C\xBF\x9F", "ąćęłńóśżź"},
                      CodeCase{"\xA5\xC6\xCA\xA3\xD1\xD3\x8C\xAF\x8F", "ĄĆĘŁŃÓŚŻŹ"},
                      CodeCase{"\x80", "€"}, CodeCase{"\xA0", "\xC2\xA0"},
                      CodeCase{std::string("a\0b", 3), std::string("a\0b", 3)}));

// Every byte against a table generated apart from ours (tests/support/cp1250_table.py).
TEST(Cp1250Table, EveryByteAsTheCodePageDefinesIt) {
    const std::string_view Replacement = "\xEF\xBF\xBD";
    std::string all;
    std::string allUtf8;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::string utf8(test::kCp1250AsUtf8[byte]);
        EXPECT_EQ(Cp1250ToUtf8(one), utf8) << "byte 0x" << std::hex << byte;
        if (utf8 != Replacement) {
            EXPECT_EQ(Utf8ToCp1250(utf8), one) << "byte 0x" << std::hex << byte;
        }
        all += one;
        allUtf8 += utf8;
    }
    EXPECT_EQ(Cp1250ToUtf8(all), allUtf8);
}

TEST(Cp1250ToUtf8, UndefinedBytesBecomeTheReplacementCharacter) {
    // Each undefined byte gives its own three bytes EF BF BD, so the result cannot be converted
    // back.
    EXPECT_EQ(Cp1250ToUtf8("\x81\x98"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8ToCp1250, RefusesWhatItCannotRepresent) {
    EXPECT_EQ(Utf8ToCp1250("日本"), std::nullopt);          // not in the code page
    EXPECT_EQ(Utf8ToCp1250("\xEF\xBF\xBD"), std::nullopt);  // U+FFFD has no byte
    EXPECT_EQ(Utf8ToCp1250("\xC3"), std::nullopt);          // cut sequence
    EXPECT_EQ(Utf8ToCp1250("\xC0\xAF"), std::nullopt);      // overlong
    EXPECT_EQ(Utf8ToCp1250("\xFF"), std::nullopt);
}

}  // namespace
}  // namespace zov
