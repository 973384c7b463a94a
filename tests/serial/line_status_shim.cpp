// Test fixture, preloaded (LD_PRELOAD) into the line-time tests only: it makes a
// pseudo-terminal look like a real line's driver. The terminal answers for modem lines
// (CTS, DSR and DCD on) and, as ZOV_TEST_LSR says, for the transmitter: "busy" (an
// adapter whose transmitter-empty flag never comes), "empty" (the flag at once) or
// "none" (a driver without TIOCSERGETLSR). With ZOV_TEST_LSR unset the terminal is left as
// it is; every other device goes to the real ioctl.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "support/pseudo_terminal_fd.h"

extern "C" int ioctl(int Fd, unsigned long Request, ...) noexcept {
    va_list Arguments;
    va_start(Arguments, Request);
    void* Argument = va_arg(Arguments, void*);
    va_end(Arguments);
    using TIoctl = int (*)(int, unsigned long, void*);
    static const auto Real = reinterpret_cast<TIoctl>(::dlsym(RTLD_NEXT, "ioctl"));
    const char* Mode = std::getenv("ZOV_TEST_LSR");
    if (Mode == nullptr || !zov::test::IsPseudoTerminal(Fd)) {
        return Real(Fd, Request, Argument);
    }
    switch (Request) {
        case TIOCMGET:
            *static_cast<int*>(Argument) = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
            return 0;
        case TIOCMBIS:
        case TIOCMBIC:
        case TIOCMSET:
            return 0;
        case TIOCSERGETLSR:
            if (std::strcmp(Mode, "none") == 0) {
                errno = ENOTTY;
                return -1;
            }
            *static_cast<unsigned int*>(Argument) =
                std::strcmp(Mode, "empty") == 0 ? TIOCSER_TEMT : 0;
            return 0;
        default:
            return Real(Fd, Request, Argument);
    }
}
