// What users of command-line tools expect of every one of ours: the version flags, short
// options, and errors of the command line that name the tool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace zov {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;

struct TToolCall {
    std::vector<std::string> argv;
    int exit;
    std::string out;  // all of standard output
    std::string err;  // the start of standard error
};

class ToolCommandLine : public ::testing::TestWithParam<TToolCall> {};

TEST_P(ToolCommandLine, AnswersAsUsersExpect) {
    TChildProcess tool(GetParam().argv);
    EXPECT_EQ(tool.Wait(20s), GetParam().exit);
    EXPECT_EQ(tool.Stdout(), GetParam().out);
    EXPECT_EQ(tool.Stderr().substr(0, GetParam().err.size()), GetParam().err) << tool.Stderr();
}

const std::string kVersion = PROJECT_VERSION_TEXT;

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolCommandLine,
    ::testing::Values(
        TToolCall{{ZOVFLASH_PATH, "--version"}, 0, "zovflash " + kVersion + "\n", ""},
        TToolCall{{ZOVFLASH_PATH, "-V"}, 0, "zovflash " + kVersion + "\n", ""},
        TToolCall{{ZOVIMG_PATH, "--version"}, 0, "zovimg " + kVersion + "\n", ""},
        TToolCall{{ZOVIMG_PATH, "-V"}, 0, "zovimg " + kVersion + "\n", ""},
        TToolCall{{ZOVSIM_PATH, "--version"}, 0, "zovsim " + kVersion + "\n", ""},
        TToolCall{{ZOVSIM_PATH, "-V"}, 0, "zovsim " + kVersion + "\n", ""},
        // CLI11's own refusals start with the tool's name, like the tools' own.
        TToolCall{{ZOVFLASH_PATH, "--bogus"},
                  2,
                  "",
                  "zovflash: The following argument was not expected: --bogus (see --help)\n"},
        TToolCall{{ZOVSIM_PATH, "--bogus"},
                  2,
                  "",
                  "zovsim: The following argument was not expected: --bogus (see --help)\n"},
        TToolCall{{ZOVIMG_PATH, "pack"}, 2, "", "zovimg: "},
        TToolCall{{ZOVFLASH_PATH, "--yes", "--no", "--port", "/dev/null"},
                  2,
                  "",
                  "zovflash: --yes and --no exclude each other (see --help)\n"},
        // Short options: -p names the port as with other programmers; -n declines, -i
        // names the image, which is checked before the port is opened.
        TToolCall{{ZOVFLASH_PATH, "-p", "/dev/null", "-n", "-i", "/nonexistent/x.zov"},
                  3,
                  "",
                  "zovflash: no image file /nonexistent/x.zov\n"},
        TToolCall{{ZOVFLASH_PATH, "-y", "-n", "-p", "/dev/null"},
                  2,
                  "",
                  "zovflash: --yes and --no exclude each other"}));

}  // namespace
}  // namespace zov
