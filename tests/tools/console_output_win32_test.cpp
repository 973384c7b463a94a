// The tools' console output under Windows: UTF-8 while a tool runs, the console's own code
// page again once it ends, so that the window it ran in is left as it was found.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/console_output.h"

namespace zov {
namespace {

TEST(ConsoleOutput, UsesUtf8AndGivesTheCodePageBack) {
    if (::GetConsoleOutputCP() == 0 && !::AllocConsole()) {
        GTEST_SKIP() << "no console to look at";
    }
    ASSERT_TRUE(::SetConsoleOutputCP(1250));  // Central European, as a Polish cmd.exe has
    {
        const TConsoleOutput Console;
        EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    }
    EXPECT_EQ(::GetConsoleOutputCP(), 1250u);
}

}  // namespace
}  // namespace zov
