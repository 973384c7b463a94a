/*
 * Builds the name from the length that GetComputerNameA stores in size.
 */
#include <windows.h>

#include "host_name.h"

namespace zov {

std::string HostName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) {
        return {};
    }
    return std::string(name, size);
}

}  // namespace zov
