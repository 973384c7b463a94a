// An image file that another program holds open without sharing is "in use", not a
// missing permission.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "app/startup.h"
#include "image/firmware.h"

namespace zov {
namespace {

TEST(ImageFileInUse, SaidSoRatherThanNoPermission) {
    const wchar_t* name = L"held-image.zov";
    // Share mode 0 makes every later open of this name fail until the handle is closed, even one
    // from this same process, so the test can stand in for the other program.
    const HANDLE held =
        ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::error_code code;
    try {
        ReadImageFile("held-image.zov");
        ADD_FAILURE() << "a held file was read";
    } catch (const std::system_error& e) {
        // Only the code is kept here, so that the handle is closed and the file deleted before
        // anything is checked.
        code = e.code();
    }
    ::CloseHandle(held);
    ::DeleteFileW(name);
    EXPECT_EQ(code, std::errc::device_or_resource_busy) << code.message();
    const std::string text = ImageUnreadableMessage("held-image.zov", code);
    EXPECT_NE(text.find("otwarty w innym programie"), std::string::npos) << text;
    // The searched text stops before the Polish "ń", so the match rests on ASCII letters alone.
    EXPECT_EQ(text.find("Brak uprawnie"), std::string::npos) << text;
}

TEST(ImageFileInUse, ReadableOnceReleased) {
    const HANDLE made =
        ::CreateFileW(L"free-image.zov", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(made, "abc", 3, &written, nullptr);
    ::CloseHandle(made);
    // This handle too was opened with share mode 0, so the read has to come after CloseHandle; 3
    // is the length of "abc".
    EXPECT_EQ(ReadImageFile("free-image.zov").size(), 3u);
    ::DeleteFileW(L"free-image.zov");
}

}  // namespace
}  // namespace zov
