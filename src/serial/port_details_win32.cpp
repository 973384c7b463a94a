// Port details on Windows: the names, and whether each port is in use, which shows only
// when it is opened (an open may toggle its modem lines; --list-ports is asked for it).
#include <windows.h>

#include "serial/port_details.h"
#include "serial/port_list.h"

namespace zov {

namespace {

std::optional<bool> PortInUse(const std::string& Name) {
    const HANDLE port = ::CreateFileA(("\\\\.\\" + Name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (port != INVALID_HANDLE_VALUE) {
        ::CloseHandle(port);
        return false;
    }
    switch (::GetLastError()) {
        // A port that another program holds refuses a second open this way.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return true;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<TPortDetails> ListSerialPortDetails(const TPortSources& Sources,
                                                std::vector<std::string>* Unreadable) {
    std::vector<std::string> names;
    std::vector<std::string> problems = ListSerialPorts(names);
    if (Unreadable != nullptr) {
        *Unreadable = std::move(problems);
    }
    std::vector<TPortDetails> ports;
    for (const std::string& name : names) {
        TPortDetails details;
        details.Name = name;
        if (Sources.TryOpen) {
            details.InUse = PortInUse(name);
        }
        ports.push_back(std::move(details));
    }
    return ports;
}

}  // namespace zov
