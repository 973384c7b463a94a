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

TEST(WindowTitle, HasTwoBlanksBeforeTheVersionText) {
    EXPECT_EQ(WindowTitle("2.05 PL"), "Program urządzenia ZOV-100  2.05 PL");
    EXPECT_EQ(WindowTitle(ImageVersionText("123xAB")), "Program urządzenia ZOV-100  1.23 AB");
    EXPECT_EQ(std::string(kTitleBase), "Program urządzenia ZOV-100 ");
}

TEST(KindCodeAccepted, OnlyTwoZeroDigits) {
    EXPECT_TRUE(KindCodeAccepted("00"));
    for (const char* code : {"0", "+0", "-0", "01", "", " 0", "0 "}) {
        EXPECT_FALSE(KindCodeAccepted(code)) << code;
    }
}

}  // namespace
}  // namespace zov
