// Port details on Windows: the names alone. The USB descriptors would need the setup
// API's device tree, and who holds a port shows only when it is opened, which may toggle
// its modem lines.
#include "serial/port_details.h"
#include "serial/port_list.h"

namespace zov {

std::vector<TPortDetails> ListSerialPortDetails(const TPortSources&,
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
        ports.push_back(std::move(details));
    }
    return ports;
}

}  // namespace zov
