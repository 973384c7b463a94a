#include "app/version_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zov {
namespace {

struct VersionCase {
    std::string version;  // header Version, Windows-1250
    std::string text;     // UTF-8
    std::int32_t number;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const VersionCase& Row, std::ostream* Os) {
        *Os << '"' << Row.version << '"';
    }
};

class VersionTextTest : public ::testing::TestWithParam<VersionCase> {};

// Position 4 is left out of both results: "123xAB" gives "1.23 AB". The number weighs positions 1
// to 3 by 100, 10 and 1, so "12" gives 100 + 20 + 0 = 120, not 12.
TEST_P(VersionTextTest, ReadsPositionsOneToSix) {
    EXPECT_EQ(ImageVersionText(GetParam().version), GetParam().text);
    EXPECT_EQ(ImageVersionNumberOf(GetParam().version), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTextTest,
    ::testing::Values(VersionCase{"123xAB", "1.23 AB", 123}, VersionCase{"205 PL", "2.05 PL", 205},
                      VersionCase{"0123456789", "0.12 45", 12},
                      // Shorter texts: missing positions add nothing and count 0.
                      VersionCase{"12345", "1.23 5", 123}, VersionCase{"1234", "1.23 ", 123},
                      VersionCase{"12", "1.2 ", 120}, VersionCase{"7", "7. ", 700},
                      VersionCase{"", ". ", 0},
                      // Non-digits count 0 in the number.
                      VersionCase{"2a5 PL", "2.a5 PL", 205}, VersionCase{"v10", "v.10 ", 10},
                      VersionCase{"2.0 \xB3\xF3", "2..0 łó", 200}));

// kTitleBase ends in one blank, so WindowTitle has to add the second itself.
TEST(WindowTitle, HasTwoBlanksBeforeTheVersionText) {
    EXPECT_EQ(WindowTitle("2.05 PL"), "Program urządzenia ZOV-100  2.05 PL");
    EXPECT_EQ(WindowTitle(ImageVersionText("123xAB")), "Program urządzenia ZOV-100  1.23 AB");
    EXPECT_EQ(std::string(kTitleBase), "Program urządzenia ZOV-100 ");
}

// Read as numbers, "0", "+0" and " 0" would also be zero; refusing them requires comparing the
// characters, length included.
TEST(KindCodeAccepted, OnlyTwoZeroDigits) {
    EXPECT_TRUE(KindCodeAccepted("00"));
    for (const char* code : {"0", "+0", "-0", "01", "", " 0", "0 "}) {
        EXPECT_FALSE(KindCodeAccepted(code)) << code;
    }
}

struct TypedVersion {
    std::string typed;   // UTF-8, as given to zovimg pack
    std::string header;  // UTF-8 as the writer takes it; empty when refused
};

class HeaderVersionTest : public ::testing::TestWithParam<TypedVersion> {};

TEST_P(HeaderVersionTest, TakesTheShownAndTheHeaderForms) {
    const TypedVersion& c = GetParam();
    if (c.header.empty()) {
        EXPECT_THROW(HeaderVersionOf(c.typed), std::invalid_argument) << c.typed;
        return;
    }
    EXPECT_EQ(HeaderVersionOf(c.typed), c.header);
    EXPECT_TRUE(VersionReadsAsDigits(c.header));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderVersionTest,
    ::testing::Values(
        // As the programmer shows it: the full stop is dropped.
        TypedVersion{"2.05", "205"}, TypedVersion{"2.05 PL", "205 PL"},
        TypedVersion{"2.05 P", "205 P"}, TypedVersion{"2.05 ŁÓ", "205 ŁÓ"},
        // As the header holds it.
        TypedVersion{"205", "205"}, TypedVersion{"205 PL", "205 PL"},
        TypedVersion{"205 PL xyz", "205 PL xyz"},
        // Nothing the programmer can read three digits from, or would show otherwise.
        TypedVersion{"1", ""}, TypedVersion{"2.5", ""}, TypedVersion{"2.0", ""},
        TypedVersion{"2..0", ""}, TypedVersion{"v205", ""}, TypedVersion{"2.05PL", ""},
        TypedVersion{"205PL", ""}, TypedVersion{"2.05 PLX", ""}, TypedVersion{"20.5", ""},
        TypedVersion{"", ""}, TypedVersion{"205 PL 123456", ""}));

TEST(HeaderVersion, RefusalSaysWhatToType) {
    try {
        HeaderVersionOf("2.5");
        FAIL() << "2.5 was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "version \"2.5\": type it as the programmer shows it, a digit, a full stop "
                     "and two digits, then optionally a blank and a suffix (\"2.05\", "
                     "\"2.05 PL\"), or as the header holds it (\"205 PL\")");
    }
}

TEST(VersionReadsAsDigits, OnlyThreeLeadingDigits) {
    for (const char* version : {"205", "205 PL", "000"}) {
        EXPECT_TRUE(VersionReadsAsDigits(version)) << version;
    }
    for (const char* version : {"2.0", "20", "2a5 PL", "", " 205"}) {
        EXPECT_FALSE(VersionReadsAsDigits(version)) << version;
    }
}

}  // namespace
}  // namespace zov
