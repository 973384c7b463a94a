// What port names stand for: the device behind a name, and the order names are shown in.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serial/port_identity.h"
#include "serial/port_order.h"
#include "support/pty_pair.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using test::TPtyPair;

TEST(PortIdentity, EveryNameOfOneTerminalIsOneDevice) {
    TPtyPair pty;
    TPtyPair other;
    // The process id keeps test runs going on at the same time out of each other's folder. A
    // leftover with the same id is removed first, because create_symlink throws when the link
    // already exists.
    const fs::path folder =
        fs::temp_directory_path() / ("zov-port-names-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(pty.TerminalPath(), folder / "link");

    const std::string device = PortIdentity(pty.TerminalPath());
    EXPECT_EQ(PortIdentity((folder / "link").string()), device);
    EXPECT_EQ(PortIdentity("/dev//" + pty.ShortName()), device);
    EXPECT_EQ(PortIdentity("/dev/./" + pty.ShortName()), device);
    // Relative to the working folder.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is put back before the next checks,
    // which need the bare name to lead nowhere from here.
    fs::current_path("/dev");
    EXPECT_EQ(PortIdentity(pty.ShortName()), device);
    fs::current_path(before);
    // A bare name opens under /dev when it leads nowhere from here, and is that device.
    ASSERT_FALSE(fs::exists(pty.ShortName()));
    EXPECT_EQ(PortIdentity(pty.ShortName()), device);
    EXPECT_TRUE(PortNodePresent(pty.ShortName()));
    EXPECT_TRUE(PortNodePresent(pty.TerminalPath()));
    EXPECT_FALSE(PortNodePresent((folder / "missing").string()));

    EXPECT_NE(PortIdentity(other.TerminalPath()), device);
    EXPECT_NE(PortIdentity((folder / "missing").string()), device);
    // Names that lead nowhere stand for themselves.
    EXPECT_EQ(PortIdentity((folder / "missing").string()),
              PortIdentity((folder / "missing").string()));
    // Two missing names must stay apart; one shared value for "no device" would make unrelated
    // ports look the same.
    EXPECT_NE(PortIdentity((folder / "missing").string()),
              PortIdentity((folder / "missing2").string()));
    fs::remove_all(folder);
}

struct OrderCase {
    const char* before;
    const char* after;
};

class PortOrder : public ::testing::TestWithParam<OrderCase> {};

// Both directions are checked, so a comparison that calls the two names equal fails as well as one
// that reverses them.
TEST_P(PortOrder, ComesFirst) {
    EXPECT_TRUE(PortNameLess(GetParam().before, GetParam().after));
    EXPECT_FALSE(PortNameLess(GetParam().after, GetParam().before));
}

// Plain character order would put "COM10" before "COM2", as '1' sorts below '2'; here the digits
// count as numbers, 2 before 10. The text ahead of them decides first: ttyS9 precedes ttyUSB0
// although 9 is above 0. A name that is the beginning of another comes before it.
INSTANTIATE_TEST_SUITE_P(Cases, PortOrder,
                         ::testing::Values(OrderCase{"COM2", "COM10"}, OrderCase{"COM1", "COM2"},
                                           OrderCase{"COM9", "COM12"},
                                           OrderCase{"/dev/ttyS2", "/dev/ttyS10"},
                                           OrderCase{"/dev/ttyS9", "/dev/ttyUSB0"},
                                           OrderCase{"/dev/ttyUSB2", "/dev/ttyUSB10"},
                                           OrderCase{"COM", "COM1"}, OrderCase{"", "COM1"}));

}  // namespace
}  // namespace zov
