// The order in which port names are shown: by name, numbers by their value.
#pragma once

#include <string>

namespace zov {

// True when A comes before B: COM2 before COM10, ttyUSB2 before ttyUSB10; the rest of
// the names byte by byte.
bool PortNameLess(const std::string& A, const std::string& B);

}  // namespace zov
