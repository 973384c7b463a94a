/*
 * Checks how start-up arguments become an image path and a list of ignored arguments. The parser
 * is handed a function that says whether a file exists, so the tests need no real files. One table
 * drives most cases through a single parameterised test, which compares both results. Two separate
 * tests then check which values reach that function and how the argument list is taken from argv.
 */
#include "wizard/startup_args.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>

namespace zov {
namespace {

// An empty imagePath means that no P value was accepted. An accepted C value shows only by its
// absence from ignored, since no number is compared here.
struct ArgsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string imagePath;
    std::vector<std::string> ignored;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const ArgsCase& Row, std::ostream* Os) { *Os << Row.name; }
};

class StartupArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(StartupArgsTest, ReadsPAndC) {
    // Files that exist, as far as start-up can tell.
    const std::set<std::string> files = {"a.zov", "b.zov", "/tmp/Obraz.ZOV", "=x"};
    // The lookup is exact about case, so P=A.ZOV misses a.zov and is ignored. A parser that folded
    // the value's case would fail that row.
    const auto exists = [&files](const std::string& path) { return files.count(path) > 0; };
    const TStartupArgs args = ReadStartupArgs(GetParam().arguments, exists);
    EXPECT_EQ(args.ImagePath, GetParam().imagePath);
    // The vectors are compared whole, so ignored arguments must keep their spelling and their
    // order on the command line.
    EXPECT_EQ(args.Ignored, GetParam().ignored);
}

// Mixed traces as follows: C=5 is accepted, x has no known prefix, p=b.zov sets the path and C=0
// is out of range, leaving x and C=0 ignored. CTooBig is one above the largest signed 32-bit
// value, 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupArgsTest,
    ::testing::Values(
        ArgsCase{"None", {}, "", {}}, ArgsCase{"Upper", {"P=a.zov"}, "a.zov", {}},
        ArgsCase{"LowerPrefix", {"p=a.zov"}, "a.zov", {}},
        ArgsCase{"ValueCaseKept", {"P=/tmp/Obraz.ZOV"}, "/tmp/Obraz.ZOV", {}},
        ArgsCase{"ValueCaseNotFolded", {"P=A.ZOV"}, "", {"P=A.ZOV"}},
        ArgsCase{"Missing", {"P=missing.zov"}, "", {"P=missing.zov"}},
        ArgsCase{"SecondWins", {"P=a.zov", "P=b.zov"}, "b.zov", {}},
        ArgsCase{
            "MissingAfterExistingKeepsFirst", {"P=a.zov", "P=gone.zov"}, "a.zov", {"P=gone.zov"}},
        ArgsCase{"Bare", {"P="}, "", {"P="}}, ArgsCase{"LoneLetter", {"P"}, "", {"P"}},
        ArgsCase{"EqualsInValue", {"P==x"}, "=x", {}},
        ArgsCase{"NoPrefix", {"a.zov"}, "", {"a.zov"}}, ArgsCase{"CFive", {"C=5"}, "", {}},
        ArgsCase{"CLower", {"c=12"}, "", {}}, ArgsCase{"CPlus", {"C=+7"}, "", {}},
        ArgsCase{"CZero", {"C=0"}, "", {"C=0"}}, ArgsCase{"CNegative", {"C=-3"}, "", {"C=-3"}},
        ArgsCase{"CLetters", {"C=abc"}, "", {"C=abc"}},
        ArgsCase{"CTooBig", {"C=2147483648"}, "", {"C=2147483648"}},
        ArgsCase{"CBlank", {"C= 5"}, "", {"C= 5"}},
        ArgsCase{"Mixed", {"C=5", "x", "p=b.zov", "C=0"}, "b.zov", {"x", "C=0"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Refusing every path shows that a miss does not end the search: a is asked about, then c, in
// argument order. The values of C=1 and q=b never reach the function.
TEST(StartupArgs, ExistsIsAskedOnlyAboutPValues) {
    std::vector<std::string> asked;
    ReadStartupArgs({"P=a", "C=1", "q=b", "p=c"}, [&asked](const std::string& path) {
        asked.push_back(path);
        return false;
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "c"}));
}

// The count includes the program path, so 3 yields two arguments and 1 yields an empty list.
TEST(StartupArgs, ArgumentsOfSkipsTheProgramPath) {
    const char* argv[] = {"/usr/bin/zovprog", "P=a.zov", "C=1"};
    EXPECT_EQ(ArgumentsOf(3, argv), (std::vector<std::string>{"P=a.zov", "C=1"}));
    EXPECT_TRUE(ArgumentsOf(1, argv).empty());
}

}  // namespace
}  // namespace zov
