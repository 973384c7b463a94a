/*
 * Lays out a made-up device tree in a temporary folder, has ListSerialPortDetails read it, and
 * compares the result with one table row per port. SetUp builds the tree before the test body
 * runs, and List points the sources at it, with a stub in place of the live search for holders.
 * The second test uses no made-up tree: it runs FindPortUsers on a real pseudo-terminal that a
 * forked child opens. Parent and child keep step through a pipe, so the search starts only after
 * the child has reported its open.
 */
#include "serial/port_details.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

namespace fs = std::filesystem;

// A made-up machine: /sys (a USB serial adapter, a USB modem without a serial number, a
// UART on the board), the by-id links, and a program holding the adapter.
class PortDetailsTree : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(Root / "drivers" / "usbserial");

        const fs::path adapter = Root / "devices" / "usb1" / "1-1";
        UsbDevice(adapter, {{"idVendor", "0403"},
                            {"idProduct", "6001"},
                            {"manufacturer", "FTDI"},
                            {"product", "FT232R USB UART"},
                            {"serial", "A6008isP"}});
        // This device folder lies two levels below the one with the USB attributes (1-1, then
        // 1-1:1.0, then ttyUSB0), while the modem's lies one level below. The expected rows
        // therefore need the attributes found at either depth.
        Tty("ttyUSB0", adapter / "1-1:1.0" / "ttyUSB0");

        const fs::path modem = Root / "devices" / "usb1" / "1-2";
        UsbDevice(modem, {{"idVendor", "2341"},
                          {"idProduct", "0043"},
                          {"manufacturer", "Arduino (www.arduino.cc)"},
                          {"product", "Uno"}});
        Tty("ttyACM0", modem / "1-2:1.0");

        Tty("ttyS0", Root / "devices" / "platform" / "serial8250");
        // Tty has to run first, because it makes the class/ttyS0 folder; without it the stream
        // would fail to open and no type would be written, with no error shown.
        std::ofstream(Root / "class" / "ttyS0" / "type") << "4\n";

        fs::create_directories(Root / "by-id");
        // The target leads to a ttyUSB0 beside Root, which the fixture does not create; a symlink
        // may be made without its target. The expected row still wants this link's own path for
        // /dev/ttyUSB0.
        fs::create_symlink("../../ttyUSB0",
                           Root / "by-id" / "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0");
    }

    void UsbDevice(const fs::path& Dir,
                   std::vector<std::pair<std::string, std::string>> Attributes) {
        fs::create_directories(Dir);
        for (const auto& [name, value] : Attributes) {
            std::ofstream(Dir / name) << value << "\n";
        }
    }
    void Tty(const std::string& Name, const fs::path& Device) {
        fs::create_directories(Device);
        // Making a link that exists already throws, so a device folder can be passed only once per
        // tree.
        fs::create_directory_symlink(Root / "drivers" / "usbserial", Device / "driver");
        fs::create_directories(Root / "class" / Name);
        // The USB attributes are reached through the link's target: the parents of the real folder
        // hold them, while class/ttyUSB0, the parent by text, has no idVendor.
        fs::create_directory_symlink(Device, Root / "class" / Name / "device");
    }
    std::vector<TPortDetails> List() {
        TPortSources sources;
        sources.DeviceTree = Root / "class";
        sources.DeviceDirectory = "/dev";
        sources.ById = Root / "by-id";
        // A fixed answer for one port keeps the result independent of the programs that run on the
        // test machine.
        sources.Users = [](const std::string& Port) {
            return Port == "/dev/ttyUSB0" ? std::vector<TPortUser>{{4242, "minicom"}}
                                          : std::vector<TPortUser>{};
        };
        return ListSerialPortDetails(sources);
    }

    // Must stay above Root: members are initialised in the order of declaration, and Root is read
    // from Scratch.
    test::TTempDir Scratch;
    const fs::path Root = Scratch.Root();
};

// One row a port, in ListSerialPorts' order: what the tree above gives it, empty where it
// gives nothing.
struct TExpectedPort {
    std::string Name, VendorId, ProductId, Manufacturer, Product, SerialNumber, ById;
    std::vector<TPortUser> HeldBy;
};

TEST_F(PortDetailsTree, EachPortShowsItsDescriptorsItsStableNameAndItsHolders) {
    const std::string byId =
        (Root / "by-id" / "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0").string();
    const TExpectedPort expected[] = {
        {"/dev/ttyACM0", "2341", "0043", "Arduino (www.arduino.cc)", "Uno", "", "", {}},
        {"/dev/ttyS0", "", "", "", "", "", "", {}},
        {"/dev/ttyUSB0",
         "0403",
         "6001",
         "FTDI",
         "FT232R USB UART",
         "A6008isP",
         byId,
         {{4242, "minicom"}}},
    };
    const auto ports = List();
    // Stops the test on a mismatch, since the loop below indexes the expected rows by the same
    // number and one port too many would read past their end.
    ASSERT_EQ(ports.size(), std::size(expected));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const TPortDetails& port = ports[i];
        const TExpectedPort& want = expected[i];
        SCOPED_TRACE(want.Name);
        EXPECT_EQ(port.Name, want.Name);
        EXPECT_EQ(port.VendorId, want.VendorId);
        EXPECT_EQ(port.ProductId, want.ProductId);
        EXPECT_EQ(port.Manufacturer, want.Manufacturer);
        EXPECT_EQ(port.Product, want.Product);
        EXPECT_EQ(port.SerialNumber, want.SerialNumber);
        EXPECT_EQ(port.ById, want.ById);
        // HeldBy must be set even for a port that nobody holds: ttyS0 expects a list of size 0,
        // not a missing one. The lines below dereference it, hence the assertion.
        ASSERT_TRUE(port.HeldBy);
        ASSERT_EQ(port.HeldBy->size(), want.HeldBy.size());
        for (std::size_t u = 0; u < want.HeldBy.size(); ++u) {
            EXPECT_EQ((*port.HeldBy)[u].Pid, want.HeldBy[u].Pid);
            EXPECT_EQ((*port.HeldBy)[u].Name, want.HeldBy[u].Name);
        }
    }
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
            // The write end of the pipe is the one descriptor above 2 that the child still needs
            // to report with.
            if (fd != ready[1]) {
                close(fd);
            }
        }
        const int fd = open(pty.TerminalPath().c_str(), O_RDWR | O_NOCTTY);
        // The outcome travels as a character, because a failed expectation in the child would be
        // recorded only in the child's copy of the test state.
        const char ok = fd >= 0 ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (;;) {
            // pause returns after a handled signal, so it is repeated; the parent's SIGKILL ends
            // the child.
            pause();
        }
    }
    // Whatever the checks say, the child goes.
    struct TReaper {
        pid_t Pid;
        // Runs on the early return of a failed ASSERT too. Waiting after the kill means that the
        // child has ended, and its descriptors are closed, before the test goes on.
        ~TReaper() {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    };
    {
        TReaper reaper{child};
        // With the parent's copy of the write end closed, a child that dies before reporting gives
        // the read below an end of file, 0 instead of 1, and not an endless wait.
        close(ready[1]);
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        close(ready[0]);
        EXPECT_EQ(ok, '1');
        const std::vector<TPortUser> users = FindPortUsers(pty.TerminalPath(), nullptr);
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users[0].Pid, child);
    }
    // The inner block has ended, so the reaper has already waited for the child and the terminal
    // must count as unused again.
    EXPECT_TRUE(FindPortUsers(pty.TerminalPath(), nullptr).empty());
}

}  // namespace
}  // namespace zov
