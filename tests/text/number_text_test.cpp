/*
 * Checks two strict readers of numbers typed as text: one for whole numbers in decimal or hex, one
 * for seconds that become milliseconds. Both take an upper limit and give an empty optional for
 * whatever they refuse, so a refusal cannot be mistaken for 0. Each has a table of accepted and
 * refused texts, run by one parameterized test.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zov {
namespace {

struct WholeCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    std::optional<std::uint64_t> value;
};

class WholeNumber : public ::testing::TestWithParam<WholeCase> {};

// The limit 0xFFFF is itself allowed: 65535 is read, 65536 is refused.
TEST_P(WholeNumber, ReadsDecimalOrHexAndRefusesTheRest) {
    EXPECT_EQ(ReadWholeNumber(GetParam().text, 0xFFFF), GetParam().value);
}

// 18446744073709551616 is 2 to the 64th, one more than the result type holds; unchecked arithmetic
// would wrap it to 0, which is below the limit. A sign, a blank or trailing text refuses the whole
// input, so "12k" does not give 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumber,
    ::testing::Values(
        WholeCase{"Zero", "0", 0}, WholeCase{"Decimal", "100", 100},
        WholeCase{"Hex", "0x100", 0x100}, WholeCase{"HexUpperCase", "0XfF", 0xFF},
        WholeCase{"HexWithLeadingZeros", "0x0010", 0x10}, WholeCase{"Largest", "65535", 0xFFFF},
        WholeCase{"LargestHex", "0xFFFF", 0xFFFF},
        // Read as octal (0x40) by strtol's base 0: refused, never guessed.
        WholeCase{"LeadingZero", "0100", std::nullopt}, WholeCase{"DoubleZero", "00", std::nullopt},
        WholeCase{"OctalPrefix", "0o17", std::nullopt},
        WholeCase{"BinaryPrefix", "0b101", std::nullopt},
        WholeCase{"BareHexPrefix", "0x", std::nullopt},
        WholeCase{"AboveMax", "65536", std::nullopt},
        WholeCase{"HexAboveMax", "0x10000", std::nullopt},
        WholeCase{"Overflow", "18446744073709551616", std::nullopt},
        WholeCase{"Negative", "-1", std::nullopt}, WholeCase{"Plus", "+1", std::nullopt},
        WholeCase{"Blank", " 1", std::nullopt}, WholeCase{"TrailingText", "12k", std::nullopt},
        WholeCase{"HexDigitsWithoutPrefix", "FF", std::nullopt},
        WholeCase{"Empty", "", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct SecondsCase {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> milliseconds;
};

class Seconds : public ::testing::TestWithParam<SecondsCase> {};

// The limit is in milliseconds, not seconds: 1'000'000'000 allows up to 1000000 seconds, and
// 1000000.001 is one millisecond too many.
TEST_P(Seconds, GivesZeroOrAtLeastOneMillisecond) {
    EXPECT_EQ(ReadSecondsAsMs(GetParam().text, 1'000'000'000), GetParam().milliseconds);
}

// Zero is accepted only when it is written as zero: "0.0" gives 0, but "0.0005" is refused, since
// it would be cut to 0. "1.001" must give 1001, so the product cannot simply be cut to a whole
// number. "-0" is refused for its sign although its value is zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, Seconds,
    ::testing::Values(
        SecondsCase{"Zero", "0", 0}, SecondsCase{"ZeroWithPoint", "0.0", 0},
        SecondsCase{"Whole", "30", 30000}, SecondsCase{"Half", "0.5", 500},
        SecondsCase{"OneMillisecond", "0.001", 1}, SecondsCase{"Exponent", "1e-3", 1},
        // 1.001 is 1000.99999... ms as a double.
        SecondsCase{"NotCutDown", "1.001", 1001}, SecondsCase{"Largest", "1000000", 1'000'000'000},
        // Would become 0, which means no bound at all.
        SecondsCase{"HalfAMillisecond", "0.0005", std::nullopt},
        SecondsCase{"JustBelowOneMillisecond", "0.000999", std::nullopt},
        SecondsCase{"NotANumber", "nan", std::nullopt},
        SecondsCase{"Infinity", "inf", std::nullopt},
        SecondsCase{"InfinityWritten", "infinity", std::nullopt},
        SecondsCase{"TooLarge", "1000000.001", std::nullopt},
        SecondsCase{"Huge", "1e300", std::nullopt}, SecondsCase{"Negative", "-1", std::nullopt},
        SecondsCase{"NegativeZero", "-0", std::nullopt}, SecondsCase{"Blank", " 1", std::nullopt},
        SecondsCase{"Unit", "5s", std::nullopt}, SecondsCase{"Empty", "", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov
