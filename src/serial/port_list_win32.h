// The Windows port list from a chosen registry key, for tests, which must not depend on
// the machine's real ports.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zov {

// Replaces the content of List with the string data of every value of Root\SubKey,
// sorted by name; empty when the key cannot be opened for reading. A value whose data is
// not a string is left out and named in the texts given back ("Invalid data type for
// 'name'"): one odd driver entry must not hide the other ports.
std::vector<std::string> ListSerialPortsFromKey(std::vector<std::string>& List, HKEY Root,
                                                const std::string& SubKey);

}  // namespace zov
