// The machine's serial ports, as names that TComm64::Connect accepts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zov {

// Replaces the content of List with the machine's serial ports, sorted by name (COM2
// before COM10); empty when there are none. Gives back one text for each entry of the
// system's map that could not be read (Windows: a value that is no string); the readable
// ports are listed all the same.
std::vector<std::string> ListSerialPorts(std::vector<std::string>& List);

// The same from a given copy of the system's device tree (Linux: /sys/class/tty), with
// names formed under DeviceDirectory. For tests, which must not look at real ports.
void ListSerialPorts(std::vector<std::string>& List, const std::filesystem::path& DeviceTree,
                     const std::string& DeviceDirectory);

}  // namespace zov
