// The machine's serial ports, as names that TComm64::Connect accepts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zov {

// Replaces the content of List with the machine's serial ports, sorted by name; empty
// when there are none.
void ListSerialPorts(std::vector<std::string>& List);

// The same from a given copy of the system's device tree (Linux: /sys/class/tty), with
// names formed under DeviceDirectory. For tests, which must not look at real ports.
void ListSerialPorts(std::vector<std::string>& List, const std::filesystem::path& DeviceTree,
                     const std::string& DeviceDirectory);

}  // namespace zov
