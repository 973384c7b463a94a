// The Windows port list from a chosen registry key, for tests, which must not depend on
// the machine's real ports.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zov {

// Replaces the content of List with the string data of every value of Root\SubKey, in the
// registry's enumeration order; empty when the key cannot be opened for reading. A value
// whose data is not a string throws std::runtime_error ("Invalid data type for 'name'"):
// the items before it then hold port names and the rest still hold value names.
void ListSerialPortsFromKey(std::vector<std::string>& List, HKEY Root, const std::string& SubKey);

}  // namespace zov
