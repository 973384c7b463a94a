#include "serial/port_details.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/pty_pair.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

// A made-up machine: /sys (a USB serial adapter, a USB modem without a serial number, a
// UART on the board), the by-id links, and a program holding the adapter.
class PortDetailsTree : public ::testing::Test {
  protected:
    void SetUp() override {
        Root = fs::path(::testing::TempDir()) /
               ("zov_details_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Root);
        fs::create_directories(Root / "drivers" / "usbserial");

        const fs::path adapter = Root / "devices" / "usb1" / "1-1";
        UsbDevice(adapter, {{"idVendor", "0403"},
                            {"idProduct", "6001"},
                            {"manufacturer", "FTDI"},
                            {"product", "FT232R USB UART"},
                            {"serial", "A6008isP"}});
        Tty("ttyUSB0", adapter / "1-1:1.0" / "ttyUSB0");

        const fs::path modem = Root / "devices" / "usb1" / "1-2";
        UsbDevice(modem, {{"idVendor", "2341"},
                          {"idProduct", "0043"},
                          {"manufacturer", "Arduino (www.arduino.cc)"},
                          {"product", "Uno"}});
        Tty("ttyACM0", modem / "1-2:1.0");

        Tty("ttyS0", Root / "devices" / "platform" / "serial8250");
        std::ofstream(Root / "class" / "ttyS0" / "type") << "4\n";

        fs::create_directories(Root / "by-id");
        fs::create_symlink("../../ttyUSB0",
                           Root / "by-id" / "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0");
    }
    void TearDown() override { fs::remove_all(Root); }

    void UsbDevice(const fs::path& Dir,
                   std::vector<std::pair<std::string, std::string>> Attributes) {
        fs::create_directories(Dir);
        for (const auto& [name, value] : Attributes) {
            std::ofstream(Dir / name) << value << "\n";
        }
    }
    void Tty(const std::string& Name, const fs::path& Device) {
        fs::create_directories(Device);
        fs::create_directory_symlink(Root / "drivers" / "usbserial", Device / "driver");
        fs::create_directories(Root / "class" / Name);
        fs::create_directory_symlink(Device, Root / "class" / Name / "device");
    }
    std::vector<TPortDetails> List() {
        TPortSources sources;
        sources.DeviceTree = Root / "class";
        sources.DeviceDirectory = "/dev";
        sources.ById = Root / "by-id";
        sources.Users = [](const std::string& Port) {
            return Port == "/dev/ttyUSB0" ? std::vector<TPortUser>{{4242, "minicom"}}
                                          : std::vector<TPortUser>{};
        };
        return ListSerialPortDetails(sources);
    }

    fs::path Root;
};

TEST_F(PortDetailsTree, UsbAdapterShowsItsDescriptorsItsStableNameAndItsHolder) {
    const auto ports = List();
    ASSERT_EQ(ports.size(), 3u);
    const TPortDetails& usb = ports[2];
    EXPECT_EQ(usb.Name, "/dev/ttyUSB0");
    EXPECT_EQ(usb.VendorId, "0403");
    EXPECT_EQ(usb.ProductId, "6001");
    EXPECT_EQ(usb.Manufacturer, "FTDI");
    EXPECT_EQ(usb.Product, "FT232R USB UART");
    EXPECT_EQ(usb.SerialNumber, "A6008isP");
    EXPECT_EQ(usb.ById, (Root / "by-id" / "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0").string());
    ASSERT_TRUE(usb.HeldBy);
    ASSERT_EQ(usb.HeldBy->size(), 1u);
    EXPECT_EQ((*usb.HeldBy)[0].Pid, 4242);
    EXPECT_EQ((*usb.HeldBy)[0].Name, "minicom");
}

TEST_F(PortDetailsTree, PortsWithoutSomeDetailsLeaveThemEmpty) {
    const auto ports = List();
    ASSERT_EQ(ports.size(), 3u);
    const TPortDetails& modem = ports[0];
    EXPECT_EQ(modem.Name, "/dev/ttyACM0");
    EXPECT_EQ(modem.VendorId, "2341");
    EXPECT_EQ(modem.Product, "Uno");
    EXPECT_EQ(modem.SerialNumber, "");
    EXPECT_EQ(modem.ById, "");
    ASSERT_TRUE(modem.HeldBy);
    EXPECT_TRUE(modem.HeldBy->empty());

    const TPortDetails& uart = ports[1];
    EXPECT_EQ(uart.Name, "/dev/ttyS0");
    EXPECT_EQ(uart.VendorId, "");
    EXPECT_EQ(uart.Manufacturer, "");
    ASSERT_TRUE(uart.HeldBy);
    EXPECT_TRUE(uart.HeldBy->empty());
}

// The live system: a terminal that a child process holds open is in use; one that only
// this process holds is not.
TEST(PortUsers, AnotherProcessHoldingATerminalIsFound) {
    test::TPtyPair pty;  // this process holds its terminal side
    EXPECT_TRUE(FindPortUsers(pty.TerminalPath(), nullptr).empty());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit. The pair's controlling side,
        // inherited, would make the child look like the simulator's end: closed first.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != ready[1]) {
                close(fd);
            }
        }
        const int fd = open(pty.TerminalPath().c_str(), O_RDWR | O_NOCTTY);
        const char ok = fd >= 0 ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (;;) {
            pause();
        }
    }
    // Whatever the checks say, the child goes.
    struct TReaper {
        pid_t Pid;
        ~TReaper() {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    };
    {
        TReaper reaper{child};
        close(ready[1]);
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        close(ready[0]);
        EXPECT_EQ(ok, '1');
        const std::vector<TPortUser> users = FindPortUsers(pty.TerminalPath(), nullptr);
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users[0].Pid, child);
    }
    EXPECT_TRUE(FindPortUsers(pty.TerminalPath(), nullptr).empty());
}

}  // namespace
}  // namespace zov
