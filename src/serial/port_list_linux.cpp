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
    std::ifstream TypeFile(Entry / "type");
    if (!TypeFile) {
        return false;
    }
    int Type = -1;
    TypeFile >> Type;
    return TypeFile && Type == 0;
}

bool HasDriver(const fs::path& Entry) {
    std::error_code Error;
    return fs::exists(Entry / "device" / "driver", Error);
}

}  // namespace

void ListSerialPorts(std::vector<std::string>& List, const fs::path& DeviceTree,
                     const std::string& DeviceDirectory) {
    List.clear();
    std::vector<std::string> Names;
    std::error_code Error;
    for (fs::directory_iterator It(DeviceTree, Error), End; !Error && It != End;
         It.increment(Error)) {
        const fs::path Entry = It->path();
        if (!HasDriver(Entry) || IsPlaceholderUart(Entry)) {
            continue;
        }
        Names.push_back(Entry.filename().string());
    }
    std::sort(Names.begin(), Names.end(), PortNameLess);
    const std::string Prefix = DeviceDirectory.empty() || DeviceDirectory.back() == '/'
                                   ? DeviceDirectory
                                   : DeviceDirectory + "/";
    for (const auto& Name : Names) {
        List.push_back(Prefix + Name);
    }
}

std::vector<std::string> ListSerialPorts(std::vector<std::string>& List) {
    ListSerialPorts(List, "/sys/class/tty", "/dev");
    return {};
}

}  // namespace zov
