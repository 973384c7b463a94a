// The record file on Windows: a rotation renames it while it is open, and the next line
// goes under its name, in a file made anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/append_file.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AppendFileWin32, ARenamedFileIsOpenedAnewUnderItsName) {
    const fs::path dir = fs::temp_directory_path() / "zov-append-rename";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "bench.jsonl";
    {
        TAppendFile log(path.string());
        EXPECT_EQ(log.Append("one\n"), "");
        fs::rename(path, dir / "bench.jsonl.1");
        EXPECT_EQ(log.Append("two\n"), "");
        EXPECT_EQ(log.Append("three\n"), "");
    }
    EXPECT_EQ(Content(dir / "bench.jsonl.1"), "one\n");
    EXPECT_EQ(Content(path), "two\nthree\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zov
