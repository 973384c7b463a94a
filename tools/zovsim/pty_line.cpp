/*
 * Sets up a pseudo-terminal pair in the constructor and tears it down in Close. The master is made
 * non-blocking for the device's traffic, while a second descriptor on the slave side keeps the
 * pair alive, carries the line settings and tells how much is still unread. Both descriptors are
 * -1 when not open.
 */
#include "zovsim/pty_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace zov {

namespace {

[[noreturn]] void ThrowErrno(const char* What) {
    throw std::system_error(errno, std::generic_category(), What);
}

}  // namespace

TPtyLine::TPtyLine() {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0) {
        ThrowErrno("cannot open a pseudo-terminal");
    }
    // A constructor that throws gets no destructor call, so the descriptors opened so far are
    // closed here.
    try {
        if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) {
            ThrowErrno("cannot unlock the pseudo-terminal");
        }
        std::array<char, 128> name{};
        if (ptsname_r(FMaster, name.data(), name.size()) != 0) {
            ThrowErrno("cannot name the pseudo-terminal");
        }
        FPortPath = name.data();
        const int flags = fcntl(FMaster, F_GETFL);
        if (flags < 0 || fcntl(FMaster, F_SETFL, flags | O_NONBLOCK) != 0) {
            ThrowErrno("cannot make the pseudo-terminal non-blocking");
        }
        FSlaveKeeper = open(FPortPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (FSlaveKeeper < 0) {
            ThrowErrno("cannot open the pseudo-terminal's port");
        }
        // Raw from the start: an echo would send the programmer's frames back to it.
        termios settings{};
        if (tcgetattr(FSlaveKeeper, &settings) != 0) {
            ThrowErrno("cannot read the line settings");
        }
        cfmakeraw(&settings);
        cfsetispeed(&settings, B9600);
        cfsetospeed(&settings, B9600);
        if (tcsetattr(FSlaveKeeper, TCSANOW, &settings) != 0) {
            ThrowErrno("cannot set the line raw");
        }
    } catch (...) {
        Close();
        throw;
    }
}

TPtyLine::~TPtyLine() {
    Close();
}

// Asks the slave's input queue, which holds what was written to the master and not yet read. Gives
// 0 after Close or when the query fails.
int TPtyLine::UnreadByPort() const {
    int count = 0;
    if (FSlaveKeeper < 0 || ioctl(FSlaveKeeper, TIOCINQ, &count) != 0) {
        return 0;
    }
    return count;
}

// Resetting each descriptor to -1 makes a second call harmless, as when the destructor follows an
// explicit hang-up.
void TPtyLine::Close() {
    if (FSlaveKeeper >= 0) {
        close(FSlaveKeeper);
        FSlaveKeeper = -1;
    }
    if (FMaster >= 0) {
        close(FMaster);
        FMaster = -1;
    }
}

}  // namespace zov
