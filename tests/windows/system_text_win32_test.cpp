// The system's texts whole in UTF-8 on a Polish system, whose ANSI code page (1250) would
// give other bytes, and a port that will not open said in the tools' words.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "serial/system_text_win32.h"

namespace zov {
namespace {

bool IsPolishSystem() {
    return ::GetACP() == 1250 && PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_POLISH;
}

TEST(SystemText, PolishLettersAreWholeUtf8) {
    ASSERT_TRUE(IsPolishSystem()) << "the test runs with LC_ALL=pl_PL.UTF-8";
    // Wine's Polish messages; "ś" and "ż" are 0x9C and 0xBF in code page 1250.
    EXPECT_EQ(SystemText(ERROR_PATH_NOT_FOUND),
              "Nie znaleziono \xc5\x9b"
              "cie\xc5\xbc"
              "ki");
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED), "Odm\xc3\xb3wiono dost\xc4\x99pu");
}

TEST(SystemText, CodeWithoutMessageIsNamedByNumber) {
    EXPECT_EQ(SystemText(0x2FFFFFFF), "error 805306367");
}

TEST(PortOpenError, ToolsWordsFirstThenTheSystems) {
    ASSERT_TRUE(IsPolishSystem());
    const struct {
        DWORD Code;
        TSerialErrorCode Kind;
        const char* Text;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, TSerialErrorCode::NotFound,
         "there is no port COM9 (Nie znaleziono pliku)"},
        {ERROR_ACCESS_DENIED, TSerialErrorCode::Busy,
         "COM9 is in use by another program (Odm\xc3\xb3wiono dost\xc4\x99pu)"},
        {ERROR_SHARING_VIOLATION, TSerialErrorCode::Busy,
         "COM9 is in use by another program (Naruszenie wsp\xc3\xb3\xc5\x82"
         "dzielenia)"},
        {ERROR_PRIVILEGE_NOT_HELD, TSerialErrorCode::AccessDenied, "no permission to open COM9 ("},
    };
    for (const auto& c : cases) {
        const TSerialError error = PortOpenError(c.Code, "COM9");
        EXPECT_EQ(error.Code, c.Kind) << c.Text;
        EXPECT_EQ(error.Text.rfind(c.Text, 0), 0u) << error.Text;
        EXPECT_EQ(error.Text.back(), ')') << error.Text;
    }
}

}  // namespace
}  // namespace zov
