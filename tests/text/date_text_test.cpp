/*
 * Checks the path from a build time as text to a date as text: the text becomes Unix seconds, the
 * seconds become a day count with a fraction, and the count becomes a date. The table runs all
 * three steps together; the other tests take them singly.
 */
#include "text/date_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace zov {
namespace {

// 1970-01-01 is day 25569 of this count, and half a day, 43200 seconds, adds 0.5. The LL makes the
// last product 64 bits wide, as -2209161600 does not fit in 32.
TEST(UnixToDateTime, CountsDaysFrom1899_12_30) {
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixToDateTime(86400), 25570.0);
    EXPECT_DOUBLE_EQ(UnixToDateTime(43200), 25569.5);
    EXPECT_DOUBLE_EQ(UnixToDateTime(-86400 * 25569LL), 0.0);
}

struct DateCase {
    std::string buildTime;
    const char* date;
};

class BuildDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(BuildDateTest, ShowsTheDateAlone) {
    EXPECT_EQ(ShortDateText(UnixToDateTime(BuildTimeSeconds(GetParam().buildTime))),
              GetParam().date);
}

// 86399 is the last second of its day and 86400 the first of the next. One second before day 0
// must round down to 1899-12-29; cutting off the fraction would give 1899-12-30. At the upper end,
// 253402300799 is the last second of the year 9999, and one more is out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildDateTest,
    ::testing::Values(
        DateCase{"0", "1970-01-01"}, DateCase{"", "1970-01-01"}, DateCase{"abc", "1970-01-01"},
        DateCase{"12x", "1970-01-01"}, DateCase{"86399", "1970-01-01"},
        DateCase{"86400", "1970-01-02"}, DateCase{"-1", "1969-12-31"},
        DateCase{"+86400", "1970-01-02"}, DateCase{"951782400", "2000-02-29"},
        DateCase{"1767225600", "2026-01-01"}, DateCase{"-2209161600", "1899-12-30"},
        DateCase{"-2209161601", "1899-12-29"},  // before day 0: the day before
        DateCase{"253402300799", "9999-12-31"}, DateCase{"253402300800", kDateOutOfRange},
        DateCase{"999999999999999", kDateOutOfRange}, DateCase{"-99999999999999", kDateOutOfRange},
        DateCase{"-62135596800", "0001-01-01"}));

TEST(ShortDateText, NotANumberIsOutOfRange) {
    EXPECT_EQ(ShortDateText(std::numeric_limits<double>::quiet_NaN()), kDateOutOfRange);
    EXPECT_EQ(ShortDateText(std::numeric_limits<double>::infinity()), kDateOutOfRange);
}

// One bad character makes the whole text count as 0: "1 2" does not give 1. A number past 64 bits
// gives 0 too, not the nearest limit.
TEST(BuildTimeSeconds, ReadsSignedDecimalOrGivesZero) {
    EXPECT_EQ(BuildTimeSeconds("123456789012345"), 123456789012345);
    EXPECT_EQ(BuildTimeSeconds("-5"), -5);
    EXPECT_EQ(BuildTimeSeconds("+-5"), 0);
    EXPECT_EQ(BuildTimeSeconds("99999999999999999999"), 0);  // past 64 bits
    EXPECT_EQ(BuildTimeSeconds("1 2"), 0);
}

}  // namespace
}  // namespace zov
