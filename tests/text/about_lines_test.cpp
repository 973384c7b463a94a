#include "text/about_lines.h"

#include <gtest/gtest.h>

#include "text/date_text.h"

namespace zov {
namespace {

TEST(AboutLines, FileImageGivesThreeLines) {
    const THeaderInfo header{.Version = "205 PL",
                             .BuildTime = "86400",
                             .KindCode = "00",
                             .Source = TImageSource::srcFile,
                             .FilePath = "/opt/zov/obraz 2.zov"};
    EXPECT_EQ(AboutLines(header),
              (std::vector<std::string>{"Firmware v.205 PL  1970-01-02 (File)",
                                        "/opt/zov/obraz 2.zov", "Loader   v.1.0d PL"}));
}

TEST(AboutLines, EmbeddedImageGivesTwoLines) {
    const THeaderInfo header{.Version = "205 PL",
                             .BuildTime = "1767225600",
                             .KindCode = "00",
                             .Source = TImageSource::srcMemory,
                             .FilePath = ""};
    EXPECT_EQ(
        AboutLines(header),
        (std::vector<std::string>{"Firmware v.205 PL  2026-01-01 (Memory)", "Loader   v.1.0d PL"}));
}

TEST(AboutLines, UnreadableOrHugeBuildTimesStillGiveEveryLine) {
    THeaderInfo header{.Version = "1",
                       .BuildTime = "zzz",
                       .KindCode = "00",
                       .Source = TImageSource::srcMemory,
                       .FilePath = ""};
    EXPECT_EQ(AboutLines(header).front(), "Firmware v.1  1970-01-01 (Memory)");
    header.BuildTime = "999999999999999";
    const auto lines = AboutLines(header);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.front(), std::string("Firmware v.1  ") + kDateOutOfRange + " (Memory)");
}

TEST(AboutLines, ShowsAWindows1250VersionAsUtf8) {
    const THeaderInfo header{.Version = "2.0 \xB3\xF3",
                             .BuildTime = "0",
                             .KindCode = "00",
                             .Source = TImageSource::srcMemory,
                             .FilePath = ""};
    EXPECT_EQ(AboutLines(header).front(), "Firmware v.2.0 łó  1970-01-01 (Memory)");
}

}  // namespace
}  // namespace zov
