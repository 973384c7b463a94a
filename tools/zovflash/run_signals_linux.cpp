#include "run_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zov {

void KeepRunningWithoutOutput() {
    // Ignored, not handled: the disposition also covers the worker and event threads,
    // and a write to a closed pipe or a hung-up terminal then just fails (EPIPE, EIO).
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
}

TStopSignals::TStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    FFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

TStopSignals::~TStopSignals() {
    if (FFd >= 0) {
        close(FFd);
    }
}

bool TStopSignals::Pending(int WaitMs) {
    if (FRaised) {
        return true;
    }
    pollfd p{FFd, POLLIN, 0};
    if (FFd >= 0 && poll(&p, 1, WaitMs) > 0) {
        signalfd_siginfo info;
        FRaised = read(FFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
    }
    return FRaised;
}

}  // namespace zov
