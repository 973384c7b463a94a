/*
 * Makes terminal entries in a temporary folder and checks which of them ListSerialPorts names and
 * in what order; the last test asks the machine itself. Terminal adds one entry for each call, and
 * List passes in a vector that already holds a text, so a comparison also shows that old contents
 * are replaced.
 */
#include "serial/port_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "support/temp_dir.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

// A made-up /sys/class/tty: an entry per terminal, a driver link for real devices and the
// UART type for ports of the serial core.
class PortListTree : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(Root / "drivers" / "usb"); }

    // A UartType of -1 writes no type file, while 0 writes one that says 0. The two differ:
    // ttyUSB2 without a type is listed, ttyS1 with type 0 is not, though both have a driver.
    void Terminal(const std::string& Name, bool Driver, int UartType = -1) {
        const fs::path Entry = Root / "class" / Name;
        fs::create_directories(Entry);
        if (Driver) {
            fs::create_directories(Entry / "device");
            fs::create_directory_symlink(Root / "drivers" / "usb", Entry / "device" / "driver");
        }
        if (UartType >= 0) {
            std::ofstream(Entry / "type") << UartType << "\n";
        }
    }

    std::vector<std::string> List() {
        std::vector<std::string> Ports = {"stale entry"};
        ListSerialPorts(Ports, Root / "class", "/dev");
        return Ports;
    }

    test::TTempDir Scratch;
    const fs::path Root = Scratch.Root();
};

TEST_F(PortListTree, DevicesWithADriverAndARealUartAreListedInNameOrder) {
    Terminal("tty1", false);
    Terminal("ptmx", false);
    Terminal("ttyS0", true, 4);
    Terminal("ttyS1", true, 0);  // placeholder without hardware
    Terminal("ttyUSB10", true);
    Terminal("ttyUSB2", true);
    Terminal("ttyACM0", true);
    // ttyUSB2 stands before ttyUSB10 because the numbers are compared as numbers; plain text order
    // would put 10 first, as '1' sorts before '2'.
    EXPECT_EQ(List(), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2",
                                                "/dev/ttyUSB10"}));
}

TEST_F(PortListTree, AMachineWithoutPortsGivesAnEmptyList) {
    Terminal("tty1", false);
    Terminal("ttyS0", true, 0);
    EXPECT_TRUE(List().empty());
}

TEST_F(PortListTree, AMissingTreeGivesAnEmptyList) {
    std::vector<std::string> Ports = {"stale entry"};
    // The folder is never made, so the call has to cope with a missing path without throwing and
    // still empty the vector.
    ListSerialPorts(Ports, Root / "nowhere", "/dev");
    EXPECT_TRUE(Ports.empty());
}

TEST(PortList, NamesOfThisMachineAreDevicePaths) {
    std::vector<std::string> Ports = {"stale entry"};
    ListSerialPorts(Ports);  // lists only; opens nothing
    for (const auto& Port : Ports) {
        // The search position 0 lets rfind match only at the start of the name. A machine without
        // ports passes, as the loop then has nothing to check, but a stale entry left in the list
        // would fail.
        EXPECT_EQ(Port.rfind("/dev/", 0), 0u) << Port;
    }
}

}  // namespace
}  // namespace zov
