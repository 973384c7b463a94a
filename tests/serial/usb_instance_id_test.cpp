#include "serial/usb_instance_id.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

TEST(UsbInstanceId, IdsAndSerialNumberFromTheIdsParts) {
    const struct {
        const char* Id;
        const char* Vendor;
        const char* Product;
        const char* Serial;
        bool Interface;
    } cases[] = {
        // A device with its own serial number: the last part is that number, as it is.
        {"USB\\VID_0403&PID_6001\\A6008isP", "0403", "6001", "A6008isP", false},
        // Lower-case hex digits are the same ids.
        {"usb\\vid_067b&pid_2303\\5&1A2B3C4D&0&1", "067B", "2303", "", false},
        // An interface of a composite device: no serial number of its own.
        {"USB\\VID_2341&PID_0043&MI_00\\6&2A0F55D3&0&0000", "2341", "0043", "", true},
    };
    for (const auto& c : cases) {
        const auto id = UsbInstanceIdOf(c.Id);
        ASSERT_TRUE(id.has_value()) << c.Id;
        EXPECT_EQ(id->VendorId, c.Vendor) << c.Id;
        EXPECT_EQ(id->ProductId, c.Product) << c.Id;
        EXPECT_EQ(id->SerialNumber, c.Serial) << c.Id;
        EXPECT_EQ(id->Interface, c.Interface) << c.Id;
    }
}

TEST(UsbInstanceId, OtherBusesAndBrokenIdsGiveNothing) {
    for (const char* id : {"ACPI\\PNP0501\\1", "FTDIBUS\\VID_0403+PID_6001+A6008ISPA\\0000",
                           "USB\\VID_04&PID_6001\\X", "USB\\ROOT_HUB30\\4&1", "USB", ""}) {
        EXPECT_FALSE(UsbInstanceIdOf(id).has_value()) << id;
    }
}

}  // namespace
}  // namespace zov
