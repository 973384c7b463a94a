// For the preloaded ioctl shims: whether a descriptor is a pseudo-terminal's terminal side.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zov::test {

// Unix98 pseudo-terminal terminals have majors 136 to 143.
inline bool IsPseudoTerminal(int Fd) {
    struct stat Info {};
    return ::fstat(Fd, &Info) == 0 && S_ISCHR(Info.st_mode) && major(Info.st_rdev) >= 136 &&
           major(Info.st_rdev) <= 143;
}

}  // namespace zov::test
