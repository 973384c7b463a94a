/*
 * Checks that control characters come out as visible \x escapes of two lower-case hex digits,
 * while other text passes unchanged. One parameterized test compares input and output for each
 * row.
 */
#include "text/control_escape.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

struct EscapeCase {
    const char* name;
    std::string in;
    std::string out;
};

class ControlEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ControlEscape, ShowsControlsAsHexEscapes) {
    EXPECT_EQ(EscapeControls(GetParam().in), GetParam().out);
}

// The row with the NUL gives its length, 4, since a string built from the bare literal would end
// at the NUL. The limits are tested on both sides: 1F is escaped and the space, 20, is not; 7F is
// escaped, but the bytes of Polish letters, all above it, stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlEscape,
    ::testing::Values(EscapeCase{"PlainTextUnchanged", "2.05 PL", "2.05 PL"},
                      EscapeCase{"EscSequence", "2\x1b[2J.05", "2\\x1b[2J.05"},
                      EscapeCase{"BellBackspaceAndDelete", "a\x07z\x08\x7f", "a\\x07z\\x08\\x7f"},
                      EscapeCase{"NulAndNewline", std::string("1\0\n2", 4), "1\\x00\\x0a2"},
                      EscapeCase{"LastControlAndFirstPrintable", "\x1f\x20", "\\x1f "},
                      EscapeCase{"PolishLettersStay", "Łódź ąę", "Łódź ąę"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov
