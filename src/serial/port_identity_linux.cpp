#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "serial/port_identity.h"

namespace zov {

std::string PortIdentity(const std::string& Name) {
    struct stat target {};
    if (::stat(Name.c_str(), &target) != 0) {
        return "name " + Name;
    }
    // A terminal is its device number wherever its node lies; anything else is its file.
    if (S_ISCHR(target.st_mode)) {
        return "device " + std::to_string(major(target.st_rdev)) + ":" +
               std::to_string(minor(target.st_rdev));
    }
    return "file " + std::to_string(target.st_dev) + ":" + std::to_string(target.st_ino);
}

}  // namespace zov
