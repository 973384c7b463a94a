/*
 * Checks the helpers that let one program work on several ports: folding the runs' outcomes into
 * one, reading port names from a text file, finding a device listed twice, and showing a port as a
 * line of text. The outcome and refusal checks are tables of rows, and a row's name becomes part
 * of its test's name. No port is opened, and the repeated-port check brings its own name lookup,
 * so the results do not depend on the machine.
 */
#include "bench/port_group.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sstream>

#include "app/port_details_text.h"

namespace zov {
namespace {

using O = TRunOutcome;

struct CombinedCase {
    const char* name;
    std::vector<TRunOutcome> outcomes;
    TRunOutcome combined;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const CombinedCase& Row, std::ostream* Os) { *Os << Row.name; }
};

class CombinedOutcomeOf : public ::testing::TestWithParam<CombinedCase> {};

TEST_P(CombinedOutcomeOf, Runs) {
    EXPECT_EQ(CombinedOutcome(GetParam().outcomes), GetParam().combined);
}

// The rows fix the rank, from strongest to weakest: Interrupted, Failed, WrongDevice,
// PortNotOpened, Declined, Programmed. The strongest wins wherever it stands: Failed is third of
// four in its row and still is the result. An empty list counts as Programmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CombinedOutcomeOf,
    ::testing::Values(
        CombinedCase{"AllProgrammed", {O::Programmed, O::Programmed}, O::Programmed},
        CombinedCase{"NoRuns", {}, O::Programmed},
        CombinedCase{"OneDeclined", {O::Programmed, O::Declined}, O::Declined},
        CombinedCase{"PortBeatsDeclined", {O::Declined, O::PortNotOpened}, O::PortNotOpened},
        CombinedCase{"WrongDeviceBeatsPort", {O::PortNotOpened, O::WrongDevice}, O::WrongDevice},
        CombinedCase{"FailedBeatsWrongDevice",
                     {O::WrongDevice, O::Programmed, O::Failed, O::Declined},
                     O::Failed},
        CombinedCase{
            "InterruptedBeatsAll", {O::Failed, O::Interrupted, O::Programmed}, O::Interrupted}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReadPortNames, SkipsBlankAndCommentLinesAndTrimsNames) {
    std::istringstream file(
        "# bench A\n"
        "/dev/ttyUSB0\n"
        "\n"
        "   /dev/ttyUSB1 \t\r\n"
        "  # left out for now\n"
        "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");  // no final line end
    // The carriage return of a Windows line end is trimmed along with blanks and tabs, and a
    // comment is recognised after leading blanks. The last name counts though the text stops
    // without a line end.
    EXPECT_EQ(ReadPortNames(file),
              (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1",
                                        "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"}));
}

struct ControlCase {
    const char* name;
    // A std::string, not a C text, so that a row can hold a NUL inside a name.
    std::string file;
    std::string error;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const ControlCase& Row, std::ostream* Os) { *Os << Row.name; }
};

class ReadPortNamesRefuses : public ::testing::TestWithParam<ControlCase> {};

// Opened by its C text, a name with a NUL would be another port than the one listed.
TEST_P(ReadPortNamesRefuses, ANameWithAControlCharacterNamingItsLine) {
    std::istringstream file(GetParam().file);
    try {
        ReadPortNames(file);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPortNamesRefuses,
    ::testing::Values(ControlCase{"Nul", std::string("/dev/ttyUSB0\n/dev/ttyUSB1\0junk\n", 31),
                                  "line 2: a port name holds the control character 0x00"},
                      ControlCase{"TabInside", "# bench\n\n/dev/tty\tUSB1\n",
                                  "line 3: a port name holds the control character 0x09"},
                      ControlCase{"Escape", "/dev/ttyUSB0\x1b[2J\n",
                                  "line 1: a port name holds the control character 0x1B"},
                      ControlCase{"Delete", "/dev/ttyUSB0\x7f\n",
                                  "line 1: a port name holds the control character 0x7F"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RepeatedPort, NamesBothNamesOfOneDevice) {
    using TPair = std::pair<std::string, std::string>;
    // A made-up system: the link and the doubled slash lead to ttyUSB0.
    const auto identity = [](const std::string& Name) {
        return Name == "/dev/serial/by-id/a" || Name == "/dev//ttyUSB0" ? "/dev/ttyUSB0" : Name;
    };
    EXPECT_EQ(RepeatedPort({"/dev/ttyUSB0", "/dev/ttyUSB1"}, identity), std::nullopt);
    EXPECT_EQ(RepeatedPort({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB0"}, identity),
              (TPair{"/dev/ttyUSB0", "/dev/ttyUSB0"}));
    // The pair holds the names as listed, earlier first, not the identity they share.
    EXPECT_EQ(RepeatedPort({"/dev/ttyUSB1", "/dev/serial/by-id/a", "/dev//ttyUSB0"}, identity),
              (TPair{"/dev/serial/by-id/a", "/dev//ttyUSB0"}));
}

// The index where a narrow box ends its view, counted by a separate script.
TEST(DistinguishingEnd, EndsBeforeTheInterfaceOfAByIdName) {
    struct TCase {
        std::string name;
        std::size_t end;
    };
    const std::string ftdi = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0";
    // A by-id name is cut at -if and its digits: 18 characters of directory and 33 up to the
    // serial's end give 51. A by-path name, an interface that is not a number (ifzz) and a plain
    // name keep their full length.
    for (const TCase& c : {TCase{ftdi, 51}, TCase{"/dev/serial/by-id/usb-Prolific_1a2b-if00", 35},
                           TCase{"/dev/ttyUSB0", 12}, TCase{"/dev/serial/by-path/pci-0-if00", 30},
                           TCase{"/dev/serial/by-id/usb-x-ifzz-port0", 34}, TCase{"", 0}}) {
        EXPECT_EQ(DistinguishingEnd(c.name), c.end) << c.name;
    }
    EXPECT_EQ(ftdi.substr(0, 51).substr(43), "A6008isP");
}

TEST(PortDetailsLine, ShowsWhatIsKnownAndWhoHoldsThePort) {
    TPortDetails usb;
    usb.Name = "/dev/ttyUSB0";
    usb.VendorId = "0403";
    usb.ProductId = "6001";
    usb.Manufacturer = "FTDI";
    usb.Product = "FT232R USB UART";
    usb.SerialNumber = "A6008isP";
    usb.ById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0";
    usb.HeldBy = std::vector<TPortUser>{{812, "minicom"}, {4242, "zovflash"}};
    EXPECT_EQ(PortDetailsLine(usb),
              "/dev/ttyUSB0  in use by minicom (pid 812), zovflash (pid 4242)  USB 0403:6001  "
              "manufacturer \"FTDI\"  "
              "product \"FT232R USB UART\"  serial \"A6008isP\"  "
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0");

    TPortDetails uart;
    uart.Name = "/dev/ttyS0";
    // An empty list of holders prints as free; left unset, as for COM7 below, it prints nothing.
    uart.HeldBy.emplace();
    EXPECT_EQ(PortDetailsLine(uart), "/dev/ttyS0  free");

    // Windows: the name alone, claiming neither "free" nor "in use", unless an open told.
    TPortDetails com;
    com.Name = "COM7";
    EXPECT_EQ(PortDetailsLine(com), "COM7");
    com.InUse = true;
    EXPECT_EQ(PortDetailsLine(com), "COM7  in use");
    com.InUse = false;
    EXPECT_EQ(PortDetailsLine(com), "COM7  free");
    com.FriendlyName = "USB Serial Port (COM7)";
    com.VendorId = "0403";
    com.ProductId = "6001";
    EXPECT_EQ(PortDetailsLine(com), "COM7  free  USB 0403:6001  name \"USB Serial Port (COM7)\"");
}

}  // namespace
}  // namespace zov
