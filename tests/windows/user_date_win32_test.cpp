// The about window's date in the user's own short date format, as the control panel sets
// it (SetLocaleInfoW), whatever the environment's LC_* say.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "text/about_lines.h"
#include "text/date_text.h"
#include "text/locale_date.h"

namespace zov {
namespace {

class UserDateFormat : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, FSaved, 80), 0);
        // Windows sets none of these; Wine passes on what it was started with.
        for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
            ::_putenv_s(name, "");
        }
    }
    void TearDown() override { ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, FSaved); }
    static void Choose(const wchar_t* Format) {
        ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, Format));
    }

  private:
    wchar_t FSaved[80]{};
};

TEST_F(UserDateFormat, AboutLineShowsTheFormatTheUserChose) {
    // 2026-01-02, the second of January.
    const THeaderInfo header{.Version = "205 PL",
                             .BuildTime = "1767312000",
                             .KindCode = "00",
                             .Source = TImageSource::srcMemory,
                             .FilePath = ""};
    const struct {
        const wchar_t* Format;
        const char* Shown;
    } cases[] = {
        {L"dd.MM.yyyy", "02.01.2026"}, {L"M/d/yyyy", "1/2/2026"}, {L"yy-MM-dd", "26-01-02"}};
    for (const auto& c : cases) {
        Choose(c.Format);
        EXPECT_EQ(AboutLines(header).front(),
                  std::string("Firmware v.205 PL  ") + c.Shown + " (Memory)")
            << "format " << c.Shown;
    }
}

TEST_F(UserDateFormat, EnvironmentLocaleDoesNotOverrideTheUsers) {
    // A locale named in the environment (as a POSIX shell may leave it) changes nothing.
    Choose(L"yyyy/MM/dd");
    ::_putenv_s("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(UserShortDateText(UnixToDateTime(-1)), "1969/12/31");
    EXPECT_EQ(UserShortDateText(UnixToDateTime(86399)), "1970/01/01");
}

TEST(UserDate, OutOfRangeStaysOutOfRange) {
    EXPECT_EQ(UserShortDateText(UnixToDateTime(999999999999999)), kDateOutOfRange);
}

TEST(UserDate, NamedLocaleStillFormatsItsOwnWay) {
    // A named locale keeps its own default, not the user's change.
    EXPECT_EQ(LocaleShortDate(2026, 1, 2, "en_US.UTF-8"), "1/2/2026");
}

}  // namespace
}  // namespace zov
