/*
 * Checks the text lines made from an image's header: firmware version with build date and source,
 * the file path when the image came from a file, and the loader's version. The first tests pass
 * the locale by name, so their result does not depend on the user's settings. The last one leaves
 * it out and steers the choice through environment variables, which its fixture clears beforehand
 * and puts back afterwards.
 */
#include "text/about_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "text/date_text.h"

namespace zov {
namespace {

// 86400 seconds are exactly one day, hence 1970-01-02. The path stands on a line of its own, with
// its space kept.
TEST(AboutLines, FileImageGivesThreeLines) {
    const THeaderInfo header{.Version = "205 PL",
                             .BuildTime = "86400",
                             .KindCode = "00",
                             .Source = TImageSource::srcFile,
                             .FilePath = "/opt/zov/obraz 2.zov"};
    EXPECT_EQ(AboutLines(header, "C"),
              (std::vector<std::string>{"Firmware v.205 PL  1970-01-02 (File)",
                                        "/opt/zov/obraz 2.zov", "Loader   v.1.0d PL"}));
}

// An image from memory has no path line, so the loader follows at once. 1767225600 is midnight UTC
// at the start of 2026.
TEST(AboutLines, EmbeddedImageGivesTwoLines) {
    const THeaderInfo header{.Version = "205 PL",
                             .BuildTime = "1767225600",
                             .KindCode = "00",
                             .Source = TImageSource::srcMemory,
                             .FilePath = ""};
    EXPECT_EQ(
        AboutLines(header, "C"),
        (std::vector<std::string>{"Firmware v.205 PL  2026-01-01 (Memory)", "Loader   v.1.0d PL"}));
}

// Text that is no number counts as 0 and shows the first day of 1970. A number too large for a
// four-digit year gives the out-of-range text in place of the date, and the loader line still
// follows.
TEST(AboutLines, UnreadableOrHugeBuildTimesStillGiveEveryLine) {
    THeaderInfo header{.Version = "1",
                       .BuildTime = "zzz",
                       .KindCode = "00",
                       .Source = TImageSource::srcMemory,
                       .FilePath = ""};
    EXPECT_EQ(AboutLines(header, "C").front(), "Firmware v.1  1970-01-01 (Memory)");
    header.BuildTime = "999999999999999";
    const auto lines = AboutLines(header, "C");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.front(), std::string("Firmware v.1  ") + kDateOutOfRange + " (Memory)");
}

// In Windows-1250 the byte B3 is ł and F3 is ó; each becomes two bytes in UTF-8.
TEST(AboutLines, ShowsAWindows1250VersionAsUtf8) {
    const THeaderInfo header{.Version = "2.0 \xB3\xF3",
                             .BuildTime = "0",
                             .KindCode = "00",
                             .Source = TImageSource::srcMemory,
                             .FilePath = ""};
    EXPECT_EQ(AboutLines(header, "C").front(), "Firmware v.2.0 łó  1970-01-01 (Memory)");
}

// The embedded image, built on 1970-01-02.
THeaderInfo DayTwoFromMemory() {
    return {.Version = "205 PL",
            .BuildTime = "86400",
            .KindCode = "00",
            .Source = TImageSource::srcMemory,
            .FilePath = ""};
}

// The same day that the "C" locale shows as 1970-01-02 comes out here as day, month, year with
// dots.
TEST(AboutLines, BuildDateInTheLocalesShortFormat) {
    const THeaderInfo header = DayTwoFromMemory();
    EXPECT_EQ(AboutLines(header, "pl_PL.UTF-8").front(), "Firmware v.205 PL  02.01.1970 (Memory)");
}

// The windows take the locale from the environment, as the user set it.
class AboutLinesEnvironment : public ::testing::Test {
  protected:
    // All three variables are cleared, so that the tests start from the same state on every
    // machine. LC_ALL matters most: it would override whatever a test sets in the other two.
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Copied into a string because the pointer from getenv may not outlive the change
            // below. An empty optional means the variable was unset, which differs from set but
            // empty.
            FSaved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // Entry i of FSaved belongs to kNames[i], as SetUp fills it in that order.
        for (std::size_t i = 0; i < FSaved.size(); ++i) {
            if (FSaved[i]) {
                ::setenv(kNames[i], FSaved[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    // Listed in the order POSIX consults them for date formats: LC_ALL first, LANG last.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::vector<std::optional<std::string>> FSaved;
};

TEST_F(AboutLinesEnvironment, FollowTheUsersLocale) {
    const THeaderInfo header = DayTwoFromMemory();
    // With none of the three set, the date has the same form as in the "C" locale.
    EXPECT_EQ(AboutLines(header).front(), "Firmware v.205 PL  1970-01-02 (Memory)");
    ::setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(AboutLines(header).front(), "Firmware v.205 PL  01/02/1970 (Memory)");
    ::setenv("LC_TIME", "pl_PL.UTF-8", 1);
    // LANG still says en_US here; LC_TIME outranks it for dates.
    EXPECT_EQ(AboutLines(header).front(), "Firmware v.205 PL  02.01.1970 (Memory)");
}

}  // namespace
}  // namespace zov
