// Serial ports of a Linux machine, from /sys/class/tty: terminals with a driver behind
// them. Ports of the serial core (ttyS and the like) report their UART type there, and
// one of type 0 (PORT_UNKNOWN) is a placeholder with no hardware, so it is left out.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "serial/port_list.h"
#include "serial/port_order.h"

namespace zov {

namespace {

namespace fs = std::filesystem;

// The serial core's "type" attribute; absent for drivers outside the serial core.
bool IsPlaceholderUart(const fs::path& Entry) {
    std::ifstream typeFile(Entry / "type");
    if (!typeFile) {
        return false;
    }
    int type = -1;
    typeFile >> type;
    return typeFile && type == 0;
}

bool HasDriver(const fs::path& Entry) {
    std::error_code error;
    return fs::exists(Entry / "device" / "driver", error);
}

}  // namespace

void ListSerialPorts(std::vector<std::string>& List, const fs::path& DeviceTree,
                     const std::string& DeviceDirectory) {
    List.clear();
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(DeviceTree, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path entry = it->path();
        if (!HasDriver(entry) || IsPlaceholderUart(entry)) {
            continue;
        }
        names.push_back(entry.filename().string());
    }
    std::sort(names.begin(), names.end(), PortNameLess);
    const std::string prefix = DeviceDirectory.empty() || DeviceDirectory.back() == '/'
                                   ? DeviceDirectory
                                   : DeviceDirectory + "/";
    for (const auto& name : names) {
        List.push_back(prefix + name);
    }
}

std::vector<std::string> ListSerialPorts(std::vector<std::string>& List) {
    ListSerialPorts(List, "/sys/class/tty", "/dev");
    return {};
}

}  // namespace zov
