// Test fixture, preloaded (LD_PRELOAD) into the drain tests only: a pseudo-terminal passes
// written bytes on at once, so its output queue is always empty. This one reports one byte
// that never leaves, as a line held by flow control would; every other request, and every
// other device, goes to the real ioctl.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <cstdarg>

#include "support/pseudo_terminal_fd.h"

extern "C" int ioctl(int Fd, unsigned long Request, ...) noexcept {
    va_list Arguments;
    va_start(Arguments, Request);
    void* Argument = va_arg(Arguments, void*);
    va_end(Arguments);
    using TIoctl = int (*)(int, unsigned long, void*);
    static const auto Real = reinterpret_cast<TIoctl>(::dlsym(RTLD_NEXT, "ioctl"));
    if (Request == TIOCOUTQ && Argument != nullptr && zov::test::IsPseudoTerminal(Fd)) {
        *static_cast<int*>(Argument) = 1;
        return 0;
    }
    return Real(Fd, Request, Argument);
}
