// What a Windows device instance id says of a USB device: USB\VID_0403&PID_6001\A6008isP.
#pragma once

#include <optional>
#include <string>

namespace zov {

struct TUsbInstanceId {
    std::string VendorId;   // four hex digits, upper case
    std::string ProductId;  // four hex digits, upper case
    // The device's own serial number; empty where Windows made the id's last part itself
    // (it then holds '&') or the id is an interface's.
    std::string SerialNumber;
    bool Interface = false;  // one interface of a composite device (&MI_nn): its parent
                             // is the device
};

// Nothing for an id that names no USB vendor and product (another bus, such as ACPI).
std::optional<TUsbInstanceId> UsbInstanceIdOf(const std::string& InstanceId);

}  // namespace zov
