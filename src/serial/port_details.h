// What the system knows about each serial port: for a USB adapter its ids, names and
// serial number, its stable name under /dev/serial/by-id, and which other programs
// hold it. One file per OS: Linux reads sysfs and /proc without opening the port (an open
// may toggle modem lines); Windows can tell only by opening it whether it is in use.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serial/port_refusal.h"

namespace zov {

struct TPortDetails {
    std::string Name;  // as ListSerialPorts gives it, e.g. /dev/ttyUSB0
    // USB descriptor values; empty where the port is not USB or the system lacks them.
    std::string VendorId;   // four hex digits, e.g. 0403
    std::string ProductId;  // four hex digits
    std::string Manufacturer;
    std::string Product;
    std::string SerialNumber;
    std::string ById;  // the /dev/serial/by-id path that links to the port, or empty
    // The name that the system shows for the device (Windows: "USB Serial Port (COM3)").
    std::string FriendlyName;
    // Programs other than this one that hold the port (as far as this user may see);
    // nullopt where the system cannot tell without opening the port (Windows).
    std::optional<std::vector<TPortUser>> HeldBy;
    // Where the holders cannot be named (Windows): whether another program holds the port,
    // found by trying to open it; nullopt where that was not tried or told nothing.
    std::optional<bool> InUse;
};

// Where the details come from on Linux; the defaults are the live system's. Windows
// lists its ports by name only.
struct TPortSources {
    std::filesystem::path DeviceTree = "/sys/class/tty";
    std::string DeviceDirectory = "/dev";
    std::filesystem::path ById = "/dev/serial/by-id";
    // Who holds a port; empty means FindPortUsers.
    std::function<std::vector<TPortUser>(const std::string& Port)> Users;
    // Windows: whether each port is opened for a moment to learn if it is in use.
    bool TryOpen = true;
};

// The ports of ListSerialPorts, in its order, with their details. Unreadable, if given,
// receives what ListSerialPorts could not read.
std::vector<TPortDetails> ListSerialPortDetails(const TPortSources& Sources = {},
                                                std::vector<std::string>* Unreadable = nullptr);

}  // namespace zov
