// Output files named by a user: replaced whole, never through a special file or a name
// someone planted, and nothing left behind when the write fails.
#include "common/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "file_checks.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using test::Content;
using test::ModeOf;

// Gives the names directly inside the folder, without those in subfolders. Names with a leading
// dot are included, so a forgotten temporary file shows up whatever it is called. The set makes
// comparisons independent of the order in which the system lists entries.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The umask belongs to the whole process, so each test sets a known one and puts the former one
// back. Without that, the expected file modes would depend on the shell that started the tests.
class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override { oldMask = ::umask(022); }
    void TearDown() override { ::umask(oldMask); }

    test::TTempDir dir;
    mode_t oldMask = 0;
};

// A new file gets 0666 less the umask: 0666 without the bits of 022 is 0644. The stream is meant
// for the name "-" only, so it has to stay empty here, and the listing shows that no helper file
// stays beside the new one.
TEST_F(OutputFileTest, NewFileGetsTheBytesAndTheUmaskMode) {
    std::ostringstream out;
    WriteOutputFile(dir.Path("new.zov"), "container", out);
    EXPECT_EQ(Content(dir, "new.zov"), "container");
    EXPECT_EQ(ModeOf(dir.Path("new.zov")), 0644u);
    EXPECT_EQ(Listing(dir.Path("")), std::set<std::string>{"new.zov"});
    EXPECT_TRUE(out.str().empty());
}

// The old text has 22 bytes and the new one 3, so a write over the old bytes without cutting the
// file would leave a tail. Mode 0600 differs from the 0644 a new file gets under this umask, which
// tells a kept mode from a fresh one.
TEST_F(OutputFileTest, ExistingFileIsReplacedAndKeepsItsMode) {
    dir.Write("old.hex", std::string("old and longer content"));
    ASSERT_EQ(::chmod(dir.Path("old.hex").c_str(), 0600), 0);
    std::ostringstream out;
    WriteOutputFile(dir.Path("old.hex"), "new", out);
    EXPECT_EQ(Content(dir, "old.hex"), "new");
    EXPECT_EQ(ModeOf(dir.Path("old.hex")), 0600u);
    EXPECT_EQ(Listing(dir.Path("")), std::set<std::string>{"old.hex"});
}

// The link itself must survive and its target get the bytes; replacing the name given by the user
// would turn the link into a regular file. The listing is of the target's folder, where nothing
// but the image may remain.
TEST_F(OutputFileTest, SymbolicLinkToARegularFileIsFollowed) {
    fs::create_directories(dir.Path("real"));
    dir.Write("real/image.zov", std::string("old"));
    fs::create_symlink(dir.Path("real/image.zov"), dir.Path("link.zov"));
    std::ostringstream out;
    WriteOutputFile(dir.Path("link.zov"), "new", out);
    EXPECT_TRUE(fs::is_symlink(dir.Path("link.zov")));
    EXPECT_EQ(Content(dir, "real/image.zov"), "new");
    EXPECT_EQ(Listing(dir.Path("real")), std::set<std::string>{"image.zov"});
}

TEST_F(OutputFileTest, DashWritesToStandardOutput) {
    std::ostringstream out;
    // The length is given because a plain literal would end at its zero byte; all three bytes have
    // to arrive.
    WriteOutputFile("-", std::string_view("a\0b", 3), out);
    EXPECT_EQ(out.str(), std::string("a\0b", 3));
    EXPECT_FALSE(OutputFileProblem("-").has_value());

    std::ostringstream broken;
    // A stream that is already broken takes no bytes, and the caller has to hear of it by an
    // exception instead of taking the output for written.
    broken.setstate(std::ios::badbit);
    EXPECT_THROW(WriteOutputFile("-", "x", broken), std::runtime_error);
}

struct RefusedTarget {
    const char* name;
    std::function<std::string(const test::TTempDir&)> prepare;  // gives the target
    // Searched for inside the reported problem, so a part of the reason is enough here.
    const char* message;
};

// Takes the folder and the umask from OutputFileTest and adds only the parameter. TestWithParam
// would bring in a second ::testing::Test base and make the class ambiguous.
class OutputFileRefuses : public OutputFileTest,
                          public ::testing::WithParamInterface<RefusedTarget> {};

TEST_P(OutputFileRefuses, WithAReasonAndWithoutTouchingAnything) {
    const std::string target = GetParam().prepare(dir);
    // Taken after prepare, so that the FIFO, link or folder it made counts as there before.
    const auto before = Listing(dir.Path(""));
    // The check and the write are asked about the same target and have to give the same reason, so
    // that a caller who checks first is told what the write would say.
    const auto problem = OutputFileProblem(target);
    // Fatal, because the problem is dereferenced from here on.
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(GetParam().message), std::string::npos) << *problem;
    std::ostringstream out;
    try {
        WriteOutputFile(target, "bytes", out);
        ADD_FAILURE() << "written to " << target;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write " + target + ": " + *problem),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Listing(dir.Path("")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileRefuses,
    ::testing::Values(RefusedTarget{"Fifo",
                                    [](const test::TTempDir& d) {
                                        EXPECT_EQ(::mkfifo(d.Path("fifo").c_str(), 0600), 0);
                                        return d.Path("fifo");
                                    },
                                    "it exists and is not a regular file"},
                      RefusedTarget{"LinkToAFifo",
                                    [](const test::TTempDir& d) {
                                        EXPECT_EQ(::mkfifo(d.Path("fifo").c_str(), 0600), 0);
                                        fs::create_symlink(d.Path("fifo"), d.Path("link"));
                                        return d.Path("link");
                                    },
                                    "it exists and is not a regular file"},
                      RefusedTarget{"Directory",
                                    [](const test::TTempDir& d) {
                                        fs::create_directories(d.Path("sub"));
                                        return d.Path("sub");
                                    },
                                    "it exists and is not a regular file"},
                      RefusedTarget{"LinkToNothing",
                                    [](const test::TTempDir& d) {
                                        // A symbolic link can be made without its target, and
                                        // "nowhere" is never created. Following the link would
                                        // create a file under that name, which the comparison of
                                        // listings would show.
                                        fs::create_symlink(d.Path("nowhere"), d.Path("dangling"));
                                        return d.Path("dangling");
                                    },
                                    "a symbolic link to nothing"},
                      RefusedTarget{"MissingFolder",
                                    [](const test::TTempDir& d) { return d.Path("no/such/x.zov"); },
                                    "no folder"}),
    [](const auto& row) { return std::string(row.param.name); });

// The table above compares names only, and a regular file put in place of the FIFO would have the
// same name. This looks at the type as well.
TEST_F(OutputFileTest, FifoIsStillAFifoAfterTheRefusal) {
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    std::ostringstream out;
    EXPECT_THROW(WriteOutputFile(dir.Path("fifo"), "x", out), std::runtime_error);
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo")));
}

// A write that fails half-way (here: the file size limit) leaves the old file as it was
// and no temporary file behind. Run in a child, whose limit cannot hurt the test runner.
TEST_F(OutputFileTest, FailedWriteLeavesTheTargetAndNothingElse) {
    dir.Write("kept.hex", std::string("old"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail with
    // an error, which is the path under test.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Ten bytes against a content of 100: the limit is reached after the writing has begun.
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::ostringstream out;
        // Stays 0 when the write throws and becomes 1 when it wrongly succeeds. The child leaves
        // by _exit, which runs no destructors, so the fixture is taken down once, by the parent.
        int code = 0;
        try {
            WriteOutputFile(dir.Path("kept.hex"), std::string(100, 'x'), out);
            code = 1;
        } catch (const std::runtime_error&) {
        }
        ::_exit(code);
    }
    int status = 0;
    // The files are looked at only after the child has ended. A child killed by a signal counts as
    // a failure too, since WIFEXITED is false for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail";
    EXPECT_EQ(Content(dir, "kept.hex"), "old");
    EXPECT_EQ(Listing(dir.Path("")), std::set<std::string>{"kept.hex"});
}

}  // namespace
}  // namespace zov
