#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "serial/port_identity.h"

namespace zov {

namespace {

// The node that opening Name opens: Name itself, or /dev/Name for a bare name.
bool StatPort(const std::string& Name, struct stat& Target) {
    if (::stat(Name.c_str(), &Target) == 0) {
        return true;
    }
    return !Name.empty() && Name.front() != '/' && ::stat(("/dev/" + Name).c_str(), &Target) == 0;
}

}  // namespace

bool PortNodePresent(const std::string& Name) {
    struct stat target {};
    return StatPort(Name, target);
}

std::string PortIdentity(const std::string& Name) {
    struct stat target {};
    if (!StatPort(Name, target)) {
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
