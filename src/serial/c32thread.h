// The event thread of one open port: waits for line events and hands each set of them to
// its owner on the user interface thread, waiting until the owner has handled it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "handover/ui_thread.h"
#include "serial/comm_types.h"
#include "serial/port_link.h"

namespace zov {

struct TC32ThreadState;

class TC32Thread {
  public:
    // Runs on the user interface thread with the event bits that occurred.
    using TCommEvent = std::function<void(TC32Thread& Sender, std::uint32_t EventMask)>;

    // Starts the body. The stop descriptor and the event mask exist before its first wait,
    // so a stop requested right after construction is not lost. Holds one use of Link until
    // its exit steps are done. Throws std::system_error when no thread can be started.
    TC32Thread(TUiThread& Ui, TPortLinkPtr Link, TC32EventType Events, TCommEvent OnCommEvent);
    // Joins a finished body. A body still running (only when destroyed from inside its own
    // dispatch) is told to stop and left to end by itself.
    ~TC32Thread();
    TC32Thread(const TC32Thread&) = delete;
    TC32Thread& operator=(const TC32Thread&) = delete;

    // Wakes the body; it leaves its loop without handing over anything further.
    void SignalStop();
    // The termination request, looked at after every wake-up.
    void Terminate();
    // Tells the body that a write has drained (the transmitter-empty event); does nothing
    // when the body does not wait for that event.
    void SignalTxEmpty();

    // True once the exit steps (receive purge, release of the port) are done.
    bool Finished() const;
    bool WaitFinished(std::chrono::milliseconds Limit) const;

    // The event bits the body waits for (the OR of EventMaskValues over the events).
    std::uint32_t WaitMask() const;
    // The event bits of the last wake-up that was handed over.
    std::uint32_t EventMask() const;

  private:
    struct TState;  // each system's: the shared state with its wait objects
    static void Body(const std::shared_ptr<TState>& State);

    std::shared_ptr<TC32ThreadState> FState;
    std::thread FThread;
};

}  // namespace zov
