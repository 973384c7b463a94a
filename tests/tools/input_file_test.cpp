// Input files named by a user: regular files of a bounded size, read whole.
#include "common/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/temp_dir.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

// No limit is passed, so the default one holds, and 70000 bytes lies below it. The link must give
// the bytes of its target, since the refusal of things that are not regular files goes by what a
// name leads to.
TEST(InputFile, RegularFileAndALinkToOneAreReadWhole) {
    test::TTempDir dir;
    const std::string text(70000, 'z');
    dir.Write("a.zov", text);
    fs::create_symlink(dir.Path("a.zov"), dir.Path("link.zov"));
    for (const char* name : {"a.zov", "link.zov"}) {
        const auto bytes = ReadInputFile(dir.Path(name));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << name;
    }
}

// The limit is inclusive: 16 bytes pass a limit of 16, while the OneByteOverTheLimit row below has
// 17 bytes refused by the same limit.
TEST(InputFile, FileOfExactlyTheLimitIsRead) {
    test::TTempDir dir;
    dir.Write("16.zov", std::string(16, 'a'));
    const auto bytes = ReadInputFile(dir.Path("16.zov"), 16);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(16, 'a'));
}

// One row of the refusal table. The path comes from a function because the temporary folder exists
// only once the test body runs, long after the rows are built.
struct RefusedInput {
    const char* name;
    std::function<std::string(const test::TTempDir&)> prepare;  // gives the path
    std::size_t limit;
    // Compared for equality after "cannot read <path>: ", so it has to be the whole reason and not
    // a part of it.
    const char* message;
};

class InputFileRefuses : public ::testing::TestWithParam<RefusedInput> {};

TEST_P(InputFileRefuses, AtOnceWithAReason) {
    test::TTempDir dir;
    const std::string path = GetParam().prepare(dir);
    // Started after prepare, so that the time spent on making the file does not count against the
    // refusal.
    const auto started = std::chrono::steady_clock::now();
    try {
        ReadInputFile(path, GetParam().limit);
        ADD_FAILURE() << "read " << path;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read " + path + ": " + GetParam().message);
    }
    // The refusal may not depend on reading the content: /dev/zero has no end, so a reader that
    // looked for one would not be done in this time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputFileRefuses,
    ::testing::Values(RefusedInput{"Missing",
                                   [](const test::TTempDir& d) { return d.Path("none.zov"); },
                                   kMaxInputFileBytes, "no such file"},
                      RefusedInput{"Directory", [](const test::TTempDir& d) { return d.Path(""); },
                                   kMaxInputFileBytes, "it is a directory"},
                      // Opening a FIFO for reading would wait for a writer that never comes.
                      RefusedInput{"Fifo",
                                   [](const test::TTempDir& d) {
                                       // EXPECT and not ASSERT: a fatal assertion returns without
                                       // a value, which a lambda that returns a string does not
                                       // allow.
                                       EXPECT_EQ(::mkfifo(d.Path("fifo").c_str(), 0600), 0);
                                       return d.Path("fifo");
                                   },
                                   kMaxInputFileBytes, "not a regular file"},
                      RefusedInput{"EndlessDevice",
                                   [](const test::TTempDir&) { return std::string("/dev/zero"); },
                                   kMaxInputFileBytes, "not a regular file"},
                      RefusedInput{"OneByteOverTheLimit",
                                   [](const test::TTempDir& d) {
                                       return d.Write("17.zov", std::string(17, 'a'));
                                   },
                                   16, "larger than 16 bytes, which no firmware file reaches"},
                      RefusedInput{"SparseFileOverTheDefaultLimit",
                                   [](const test::TTempDir& d) {
                                       const std::string path = d.Write("big.zov", std::string());
                                       // Growing the file sets its size without writing the
                                       // content, here to 4194304 + 1 = 4194305 bytes. The
                                       // expected message spells the limit out, so a change of
                                       // kMaxInputFileBytes needs a change of that text too.
                                       fs::resize_file(path, kMaxInputFileBytes + 1);
                                       return path;
                                   },
                                   kMaxInputFileBytes,
                                   "larger than 4194304 bytes, which no firmware file reaches"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov
