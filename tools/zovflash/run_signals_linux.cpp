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
    // An ignored SIGHUP would be dropped before the descriptor saw it: blocked in every
    // thread instead, it is read here and kills nothing.
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGHUP, SIG_DFL);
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
        while (read(FFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGHUP) {
                FReopen = true;
            } else {
                FRaised = true;
            }
        }
    }
    return FRaised;
}

bool TStopSignals::ReopenAsked() {
    Pending(0);
    const bool asked = FReopen;
    FReopen = false;
    return asked;
}

// Once main returns the process ends; no signal handler waits for the runs.
void TStopSignals::RunsEnded() {}

}  // namespace zov
