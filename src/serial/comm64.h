// The serial port component: owns one port, opens it with its line settings, moves bytes
// with transfers bounded by CommTimeout, sets DTR and RTS, and hands line events to its
// handlers on the user interface thread through its event thread. Failures of the line are
// never raised: results are counts and Booleans, and four failed transfers in a row close
// the port.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "handover/ui_thread.h"
#include "serial/c32thread.h"
#include "serial/comm_timeout.h"
#include "serial/comm_types.h"
#include "serial/link_intervals.h"
#include "serial/port_link.h"
#include "serial/serial_error.h"

namespace zov {

class TComm64;

using TNotifyEvent = std::function<void(TComm64& Sender)>;
using TC32StateEvent = std::function<void(TComm64& Sender, bool State)>;
using TC32ErrorEvent = std::function<void(TComm64& Sender, std::int32_t Errors)>;
using TC32RxCharEvent = std::function<void(TComm64& Sender, std::int32_t Count)>;

class TComm64 {
  public:
    // Ui: where the handlers run. Sets CommTimeout to kDefaultCommTimeout.
    explicit TComm64(TUiThread& Ui);
    // Closes the port if it is open.
    ~TComm64();
    TComm64(const TComm64&) = delete;
    TComm64& operator=(const TComm64&) = delete;

    // Plain stores, used by the next Connect. On POSIX a name without a leading "/" that
    // does not open as it stands is tried under "/dev/" ("ttyUSB0", "pts/3").
    std::string DeviceName = "COM2";
    TC32EventType MonitorEvents = TC32EventType::All();
    std::int32_t ReadBufferSize = 1024;
    std::int32_t WriteBufferSize = 1024;
    // The fixed waits of the line and the event thread.
    TLinkIntervals Intervals;

    // Property writes take effect at once on an open port, otherwise at the next Connect.
    TBaudRate BaudRate() const { return FLine.BaudRate; }
    void SetBaudRate(TBaudRate Value);
    TParity Parity() const { return FLine.Parity; }
    void SetParity(TParity Value);
    TStopbits Stopbits() const { return FLine.Stopbits; }
    void SetStopbits(TStopbits Value);
    TDatabits Databits() const { return FLine.Databits; }
    void SetDatabits(TDatabits Value);

    // Handlers, called on the user interface thread in the order of DispatchEvents.
    TNotifyEvent OnBreakSignal;
    TC32StateEvent OnCTSSignal;
    TC32StateEvent OnDSRSignal;
    TC32ErrorEvent OnErrorSignal;
    TNotifyEvent OnRingSignal;
    TNotifyEvent OnRLSDSignal;
    TC32RxCharEvent OnRxCharSignal;
    TNotifyEvent OnRxFlagSignal;
    TNotifyEvent OnTxEmptySignal;

    // The last event mask dispatched.
    std::int64_t Tag = 0;

    // Closes an open port first. True when the port is open and configured and its event
    // thread runs; false leaves nothing open (LastError says why).
    bool Connect();
    // Stops the event thread and closes the port; does nothing on a closed component.
    void Disconnect();
    bool Connected() const;

    // Bytes read (0 or more) or -1; -1 at once for Count < 1. Waits up to CommTimeout for
    // the first byte and ends after 250 ms without a further one.
    std::int32_t ReadBytes(std::uint8_t* Dest, std::int32_t Count);
    // Bytes written, once they have left the port; -1 on failure; -2 for Count < 1.
    std::int32_t WriteBytes(const std::uint8_t* Source, std::int32_t Count);

    // False on a closed port and on a device without modem lines.
    bool SetDTR(bool Value);
    bool SetRTS(bool Value);

    // Threads now waiting on the open port: its event thread in the wait for line events
    // and each transfer in its wait for the system; 0 when closed. Lets a caller act while
    // a wait is under way.
    std::int32_t WaitsUnderWay() const;

    // Failed transfers in a row, shared by reads and writes.
    std::int32_t FailCount() const { return FFailCount; }
    // Why the last Connect failed.
    TSerialError LastError() const;

    // Calls the handlers of the events in EventMask (EV_ bits) and stores the mask in Tag.
    // Runs on the user interface thread, handed over by the event thread; a failing
    // handler ends the dispatch and leaves Tag as it was.
    void DispatchEvents(std::uint32_t EventMask);

  private:
    struct TRetired {
        TPortLinkPtr Link;
        std::unique_ptr<TC32Thread> Thread;
    };

    TPortLinkPtr CurrentLink() const;
    void CountTransfer(std::int32_t Result);
    void DispatchFrom(TC32Thread& Sender, std::uint32_t EventMask);
    bool InsideDispatchOf(const TC32Thread* Thread) const;
    void WaitClosed(const TPortLinkPtr& Link, const TC32Thread* Thread);
    void ReapRetired();
    void Fail(TSerialError Error);

    TUiThread& FUi;
    TLineSettings FLine;
    std::atomic<std::int32_t> FFailCount{0};
    std::atomic<const TC32Thread*> FDispatching{nullptr};

    mutable std::mutex FMutex;  // guards the members below
    TPortLinkPtr FLink;
    std::unique_ptr<TC32Thread> FEventThread;
    // Ports closed from inside their own dispatch: their threads finish after it returns.
    std::vector<TRetired> FRetired;
    TSerialError FLastError;
};

}  // namespace zov
