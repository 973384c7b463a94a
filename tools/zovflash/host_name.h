// The machine's name, for the record of each device run; one file per OS.
#pragma once

#include <string>

namespace zov {

// Empty where the system does not say.
std::string HostName();

}  // namespace zov
