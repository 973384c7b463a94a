#include <cctype>

#include "serial/port_identity.h"

namespace zov {

std::string PortIdentity(const std::string& Name) {
    std::string identity = Name.rfind("\\\\.\\", 0) == 0 ? Name.substr(4) : Name;
    for (char& c : identity) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return identity;
}

bool PortNodePresent(const std::string&) {
    return true;
}

}  // namespace zov
