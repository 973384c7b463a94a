// What a port name leads to, so that one device named twice is seen as one, however the
// names are written.
#pragma once

#include <string>

namespace zov {

// Equal for two names of the same device. Linux: the device number that the name opens
// (a symbolic link, /dev//pts/3 and a path relative to the working folder all lead to
// it); a name that leads nowhere is its own text. Windows: the name in upper case and
// without its device-namespace prefix (COM3, com3 and \\.\COM3 are one port).
// A bare name such as pts/3 is looked up under /dev when it leads nowhere from the working
// folder, as the port's opening does.
std::string PortIdentity(const std::string& Name);

// The port's node is there, seen without opening it. Windows cannot tell without an
// open: always true there.
bool PortNodePresent(const std::string& Name);

}  // namespace zov
