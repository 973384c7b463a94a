// Test fixture, preloaded into Wine (LD_PRELOAD) for the tests under Wine only: a
// pseudo-terminal has no modem lines, and Wine's line-event wait, EscapeCommFunction and
// GetCommModemStatus give up when TIOCMGET fails there. On a pseudo-terminal this answers
// the modem-line requests with CTS, DSR and DCD on and keeps DTR and RTS as they are set;
// every other request, and every other device, goes to the real ioctl.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include "support/pseudo_terminal_fd.h"

namespace {

using TIoctl = int (*)(int, unsigned long, void*);

std::atomic<int> OutputLines{TIOCM_DTR | TIOCM_RTS};
constexpr int kInputLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;

bool IsModemRequest(unsigned long Request) {
    return Request == TIOCMGET || Request == TIOCMSET || Request == TIOCMBIS || Request == TIOCMBIC;
}

int Answer(unsigned long Request, int* Lines) {
    if (Lines == nullptr) {
        errno = EFAULT;
        return -1;
    }
    const int Output = TIOCM_DTR | TIOCM_RTS;
    switch (Request) {
        case TIOCMGET:
            *Lines = OutputLines.load() | kInputLines;
            break;
        case TIOCMSET:
            OutputLines = *Lines & Output;
            break;
        case TIOCMBIS:
            OutputLines |= *Lines & Output;
            break;
        default:
            OutputLines &= ~(*Lines & Output);
            break;
    }
    return 0;
}

}  // namespace

extern "C" int ioctl(int Fd, unsigned long Request, ...) noexcept {
    va_list Arguments;
    va_start(Arguments, Request);
    void* Argument = va_arg(Arguments, void*);
    va_end(Arguments);
    static const auto Real = reinterpret_cast<TIoctl>(::dlsym(RTLD_NEXT, "ioctl"));
    const int Result = Real(Fd, Request, Argument);
    if (Result == 0 || (errno != ENOTTY && errno != EINVAL) || !IsModemRequest(Request)) {
        return Result;
    }
    const int Error = errno;
    if (!zov::test::IsPseudoTerminal(Fd)) {
        errno = Error;
        return Result;
    }
    return Answer(Request, static_cast<int*>(Argument));
}
