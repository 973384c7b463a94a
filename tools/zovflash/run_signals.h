// What signals do to a programming run. A device left half-programmed is worse than any
// lost line of output, so only the user's own Stop (SIGINT, SIGTERM) ends a run early.
#pragma once

namespace zov {

// A closed pipe on standard output (SIGPIPE) or a terminal that went away (SIGHUP) no
// longer kills the process: the failed writes are dropped and the run goes on to its end,
// whose result stays the exit code. Call before any thread starts.
void KeepRunningWithoutOutput();

// SIGINT and SIGTERM arrive on a descriptor: they are the Stop button (on Windows, Ctrl+C,
// Ctrl+Break and closing the console, in run_signals_win32.cpp). Construct before
// any thread starts, so that every thread inherits the blocked mask.
class TStopSignals {
  public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // True once either signal has arrived; waits up to WaitMs for one.
    bool Pending(int WaitMs = 0);
    // A SIGHUP has come since the last call (logrotate's "open your log anew"; a terminal
    // that went away sends it too, and reopening is harmless then). Never on Windows.
    bool ReopenAsked();
    // Every run has ended and its port is closed. On Windows a closing console waits for
    // this before the system ends the process; elsewhere nothing waits.
    void RunsEnded();

  private:
    int FFd = -1;
    bool FRaised = false;
    bool FReopen = false;
};

}  // namespace zov
