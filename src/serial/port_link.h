// What the serial component asks of its per-OS backend. A link is one open port; every
// operation takes its own use of the link and fails at once once the link is closing, so
// the system handle is never used after it was closed, nor closed under a transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "serial/comm_types.h"
#include "serial/link_intervals.h"
#include "serial/serial_error.h"

namespace zov {

class TPortLink;  // defined per OS
using TPortLinkPtr = std::shared_ptr<TPortLink>;

enum class TControlLine { Dtr, Rts };

// What ClearCommError gives: error flags (CE_ values) since the last call and the queue.
struct TPortStatus {
    std::int32_t Errors = 0;
    std::int32_t BytesWaiting = 0;
    bool DsrHold = false;
};

// Opens Name, and failing that the OS's device-namespace form of it; takes the port
// exclusively. The link keeps Intervals. Null with Error filled on failure.
TPortLinkPtr OpenPortLink(const std::string& Name, const TLinkIntervals& Intervals,
                          TSerialError& Error);

// The driver's queue sizes in bytes, where the system lets them be chosen.
struct TQueueSizes {
    std::int32_t Read = 1024;
    std::int32_t Write = 1024;
};

// Raw mode with the given line settings and queues.
bool ConfigurePort(TPortLink& Link, const TLineSettings& Settings, const TQueueSizes& Queues,
                   TSerialError& Error);

// Each changes one line setting of an open port, leaving the others as they are.
bool ApplyBaudRate(TPortLink& Link, TBaudRate Value);
bool ApplyParity(TPortLink& Link, TParity Value);
bool ApplyStopbits(TPortLink& Link, TStopbits Value);
bool ApplyDatabits(TPortLink& Link, TDatabits Value);

// Bytes moved (above 0), 0 when none could be, -1 on failure or when Limit passed first.
// A read waits up to Limit for its first byte, then ends after the link's byte gap of silence.
// A write returns once its bytes have left the port.
std::int32_t ReadPort(TPortLink& Link, std::uint8_t* Dest, std::int32_t Count,
                      std::int32_t LimitMs);
std::int32_t WritePort(TPortLink& Link, const std::uint8_t* Source, std::int32_t Count,
                       std::int32_t LimitMs);

// False when the device has no such line (a pseudo-terminal) or the port is closed.
bool SetControlLine(TPortLink& Link, TControlLine Line, bool On);

// Empty when the port is closed; clears the error flags it reports.
std::optional<TPortStatus> TakePortStatus(TPortLink& Link);

// The clear-to-send line; empty when the device has no modem lines.
std::optional<bool> ClearToSend(TPortLink& Link);

// Wakes every wait on the link; the handle is closed when its last use ends.
void RequestClose(TPortLink& Link);
bool IsClosed(const TPortLink& Link);
// Waits up to Limit for the handle to be closed; true once it is.
bool WaitPortClosed(const TPortLink& Link, std::chrono::milliseconds Limit);
// Transfers and event-thread waits now waiting on the link.
int WaitsUnderWay(const TPortLink& Link);

}  // namespace zov
