// The record file: lines appended whole by several writers, a new file's mode, and the
// targets that are refused before anything is written.
#include "common/append_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "file_checks.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using test::Content;
using test::ModeOf;

// Runs Body in a forked child (whose limits and umask cannot touch the test runner);
// true when it exited with 0.
template <class TBody>
bool InChild(TBody Body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(Body() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(AppendFile, LinesFollowWhatIsThere) {
    test::TTempDir dir;
    dir.Write("bench.jsonl", std::string("{\"old\":1}\n"));
    TAppendFile log(dir.Path("bench.jsonl"));
    EXPECT_EQ(log.Append("{\"a\":1}\n"), "");
    EXPECT_EQ(log.Append("{\"b\":2}\n"), "");
    EXPECT_EQ(Content(dir, "bench.jsonl"), "{\"old\":1}\n{\"a\":1}\n{\"b\":2}\n");
}

TEST(AppendFile, NewFileIs0644LessTheUmask) {
    test::TTempDir dir;
    for (const auto& [mask, mode] :
         {std::pair{mode_t{022}, mode_t{0644}}, std::pair{mode_t{077}, mode_t{0600}},
          std::pair{mode_t{0}, mode_t{0644}}}) {
        const std::string path = dir.Path("log-" + std::to_string(mask));
        ASSERT_TRUE(InChild([&] {
            ::umask(mask);
            TAppendFile log(path);
            return log.Append("x\n").empty();
        }));
        EXPECT_EQ(ModeOf(path), mode) << "umask " << mask;
    }
}

TEST(AppendFile, TargetsThatAreNoRegularFileAreRefused) {
    test::TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.Path("folder"));
    fs::create_symlink(dir.Path("nothing"), dir.Path("dangling"));
    for (const char* name : {"fifo", "folder", "dangling", "no-folder/log"}) {
        EXPECT_THROW(TAppendFile(dir.Path(name)), std::runtime_error) << name;
    }
    EXPECT_THROW(TAppendFile("/dev/null"), std::runtime_error);
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo")));
    EXPECT_FALSE(fs::exists(dir.Path("nothing")));
}

// The disk takes only part of a line (here: the file size limit): the part is cut off
// again, and the file keeps its whole lines only.
TEST(AppendFile, ALineTakenInPartIsCutOff) {
    test::TTempDir dir;
    dir.Write("bench.jsonl", std::string("{\"first\":1}\n"));  // 12 bytes
    std::string result;
    EXPECT_TRUE(InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20, 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TAppendFile log(dir.Path("bench.jsonl"));
        return !log.Append("{\"second\":222222}\n").empty();
    })) << "the append did not report the failure";
    EXPECT_EQ(Content(dir, "bench.jsonl"), "{\"first\":1}\n");
}

// The disk's refusal of the rest of a line is the reason given, not a stale errno.
TEST(AppendFile, APartLineGivesTheSystemsOwnReason) {
    test::TTempDir dir;
    dir.Write("bench.jsonl", std::string("{\"first\":1}\n"));
    EXPECT_TRUE(InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20, 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TAppendFile log(dir.Path("bench.jsonl"));
        errno = ENOTTY;  // what an earlier call left behind
        return log.Append("{\"second\":222222}\n") ==
               std::string("the line was written in part: ") + std::strerror(EFBIG);
    }));
}

// A rotation renames the file, or someone removes it: the next line goes under the name.
TEST(AppendFile, ARenamedOrRemovedFileIsOpenedAnewUnderItsName) {
    test::TTempDir dir;
    const std::string path = dir.Path("bench.jsonl");
    TAppendFile log(path);
    EXPECT_EQ(log.Append("one\n"), "");
    fs::rename(path, path + ".1");
    EXPECT_EQ(log.Append("two\n"), "");
    fs::remove(path);
    EXPECT_EQ(log.Append("three\n"), "");
    EXPECT_EQ(Content(dir, "bench.jsonl.1"), "one\n");
    EXPECT_EQ(Content(dir, "bench.jsonl"), "three\n");
    // A rotation's signal: the old name is kept open no more.
    fs::rename(path, path + ".2");
    dir.Write("bench.jsonl", std::string());
    EXPECT_EQ(log.Reopen(), "");
    EXPECT_EQ(log.Append("four\n"), "");
    EXPECT_EQ(Content(dir, "bench.jsonl"), "four\n");
    EXPECT_EQ(Content(dir, "bench.jsonl.2"), "three\n");
}

// Appending needs the file's write right only: its folder may be read-only to the user.
TEST(AppendFile, AWritableFileInAFolderTheUserCannotWriteIsTaken) {
    test::TTempDir dir;
    fs::create_directory(dir.Path("ro"));
    fs::permissions(dir.Root(), fs::perms::others_exec, fs::perm_options::add);
    dir.Write("ro/bench.jsonl", std::string());
    fs::permissions(dir.Path("ro/bench.jsonl"), fs::perms::all);
    fs::permissions(dir.Path("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(InChild([&] {
        // As root every folder is writable: the test drops to nobody first.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return false;
        }
        if (::access(dir.Path("ro").c_str(), W_OK) == 0) {
            return false;  // the folder is writable after all: no test
        }
        TAppendFile log(dir.Path("ro/bench.jsonl"));
        return log.Append("x\n").empty();
    }));
    fs::permissions(dir.Path("ro"), fs::perms::owner_all);
    EXPECT_EQ(Content(dir, "ro/bench.jsonl"), "x\n");
}

// Two processes appending at once: every line whole, none lost.
TEST(AppendFile, TwoWritersLeaveWholeLinesOnly) {
    test::TTempDir dir;
    const std::string path = dir.Path("shared.jsonl");
    constexpr int kLines = 500;
    const auto writer = [&](char letter) {
        return [&path, letter] {
            TAppendFile log(path);
            // Long lines, so that a torn write would show.
            const std::string line = std::string(3000, letter) + "\n";
            for (int i = 0; i < kLines; ++i) {
                if (!log.Append(line).empty()) {
                    return false;
                }
            }
            return true;
        };
    };
    const pid_t other = ::fork();
    if (other == 0) {
        ::_exit(writer('b')() ? 0 : 1);
    }
    EXPECT_TRUE(writer('a')());
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::istringstream in(Content(dir, "shared.jsonl"));
    int a = 0;
    int b = 0;
    for (std::string line; std::getline(in, line);) {
        ASSERT_EQ(line.size(), 3000u);
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "a torn line";
        (line[0] == 'a' ? a : b) += 1;
    }
    EXPECT_EQ(a, kLines);
    EXPECT_EQ(b, kLines);
}

}  // namespace
}  // namespace zov
