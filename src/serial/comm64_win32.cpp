// Win32 backend of the serial component: the port opened for overlapped transfers, each
// transfer bounded by CommTimeout and woken at once when the port closes.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>

#include "serial/port_link_win32.h"
#include "serial/system_text_win32.h"

namespace zov {

namespace {

// Reads the device control block, lets Change alter it and writes it back.
bool Rewrite(TPortLink& Link, const std::function<void(DCB&)>& Change) {
    TPortUse Use(Link);
    if (!Use) {
        return false;
    }
    DCB Dcb{};
    Dcb.DCBlength = sizeof Dcb;
    if (!::GetCommState(Link.Handle(), &Dcb)) {
        return false;
    }
    Change(Dcb);
    return ::SetCommState(Link.Handle(), &Dcb) != 0;
}

// The device's line has no handshake. A port left by another program with CTS or DSR
// flow control, or XON/XOFF, would hold every write back until CommTimeout (POSIX turns
// CRTSCTS and IXON off likewise). DTR and RTS keep their levels; a line driven by the
// handshake is raised, as the run raises both anyway.
void NoHandshake(DCB& Dcb) {
    Dcb.fBinary = TRUE;
    Dcb.fOutxCtsFlow = FALSE;
    Dcb.fOutxDsrFlow = FALSE;
    Dcb.fDsrSensitivity = FALSE;
    Dcb.fOutX = FALSE;
    Dcb.fInX = FALSE;
    Dcb.fErrorChar = FALSE;
    Dcb.fNull = FALSE;
    Dcb.fAbortOnError = FALSE;
    if (Dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) {
        Dcb.fDtrControl = DTR_CONTROL_ENABLE;
    }
    if (Dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || Dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
        Dcb.fRtsControl = RTS_CONTROL_ENABLE;
    }
}

HANDLE OpenHandle(const std::string& Name) {
    return ::CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OVERLAPPED, nullptr);
}

bool IsOpen(HANDLE Handle) {
    return Handle != INVALID_HANDLE_VALUE && Handle != nullptr;
}

// One transfer: started, waited for up to LimitMs or until the port closes, cancelled
// when it did not end. Bytes moved (above 0), 0, or -1.
// Dest for a read, Source for a write.
std::int32_t Transfer(TPortLink& Link, std::uint8_t* Dest, const std::uint8_t* Source,
                      std::int32_t Count, std::int32_t LimitMs) {
    TPortUse Use(Link);
    if (!Use) {
        return -1;
    }
    const HANDLE Port = Link.Handle();
    auto Record = std::make_unique<TCommTransfer>(static_cast<std::size_t>(Count));
    OVERLAPPED& Overlapped = Record->Overlapped;
    const bool Read = Dest != nullptr;
    BOOL Started = FALSE;
    if (Read) {
        Started = ::ReadFile(Port, Record->Buffer.data(), static_cast<DWORD>(Count), nullptr,
                             &Overlapped);
    } else {
        std::memcpy(Record->Buffer.data(), Source, static_cast<std::size_t>(Count));
        Started = ::WriteFile(Port, Record->Buffer.data(), static_cast<DWORD>(Count), nullptr,
                              &Overlapped);
    }
    if (!Started && ::GetLastError() != ERROR_IO_PENDING) {
        return -1;  // never reached the system: nothing pending, nothing to wait for
    }
    const HANDLE Waits[2] = {Overlapped.hEvent, Link.WakeEvent()};
    DWORD Woken = 0;
    {
        const TWaitMark Waiting(Link);
        Woken = ::WaitForMultipleObjects(2, Waits, FALSE, static_cast<DWORD>(std::max(LimitMs, 0)));
    }
    std::optional<DWORD> Moved;
    DWORD Done = 0;
    if (Woken == WAIT_OBJECT_0) {
        if (::GetOverlappedResult(Port, &Overlapped, &Done, FALSE)) {
            Moved = Done;
        }
    } else if (!CancelAndCollect(Port, Overlapped, Moved)) {
        Link.KeepUnfinished(std::move(Record));
        return -1;
    }
    if (!Moved) {
        return -1;
    }
    if (Read) {
        std::memcpy(Dest, Record->Buffer.data(), *Moved);
    }
    return static_cast<std::int32_t>(*Moved);
}

}  // namespace

// ---- records and the link ----

TCommTransfer::TCommTransfer(std::size_t Size) : Buffer(Size) {
    // Signalled from the start: a transfer that never reaches the system does not wait.
    Overlapped.hEvent = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (Overlapped.hEvent == nullptr) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "CreateEventA");
    }
}

TCommTransfer::~TCommTransfer() {
    ::CloseHandle(Overlapped.hEvent);
}

bool CancelAndCollect(HANDLE Port, OVERLAPPED& Overlapped, std::optional<DWORD>& Moved) {
    ::CancelIoEx(Port, &Overlapped);
    if (::WaitForSingleObject(Overlapped.hEvent, kCancelGraceMs) != WAIT_OBJECT_0) {
        return false;
    }
    DWORD Done = 0;
    // A transfer that completed just before the cancel keeps its bytes.
    if (::GetOverlappedResult(Port, &Overlapped, &Done, FALSE)) {
        Moved = Done;
    }
    return true;
}

TPortLink::TPortLink(HANDLE Port, HANDLE WakeEvent)
    : TLinkBase([this] { CloseNow(); }, [this] { ::SetEvent(FWakeEvent); }),
      FPort(Port),
      FWakeEvent(WakeEvent) {}

TPortLink::~TPortLink() {
    CloseWhileMembersLive();
    ::CloseHandle(FWakeEvent);
}

void TPortLink::KeepUnfinished(std::unique_ptr<TCommTransfer> Transfer) {
    std::lock_guard Lock(FKeptMutex);
    FKept.push_back(std::move(Transfer));
}

void TPortLink::CloseNow() {
    ::CloseHandle(FPort);
    // Closing the handle ends its transfers; a record the system still has not let go of
    // is left allocated for good rather than freed under it.
    std::lock_guard Lock(FKeptMutex);
    for (auto& Record : FKept) {
        if (::WaitForSingleObject(Record->Overlapped.hEvent, kCancelGraceMs) != WAIT_OBJECT_0) {
            [[maybe_unused]] TCommTransfer* Abandoned = Record.release();
        }
    }
    FKept.clear();
}

// ---- operations ----

TPortLinkPtr OpenPortLink(const std::string& Name, const TLinkIntervals& Intervals,
                          TSerialError& Error) {
    if (Name.empty()) {
        Error = {TSerialErrorCode::NotFound, "no port name"};
        return nullptr;
    }
    HANDLE Port = OpenHandle(Name);
    if (!IsOpen(Port)) {
        Error = PortOpenError(::GetLastError(), Name);
        // COM10 and above, and other device names, open only in the device namespace.
        const std::string DeviceName = "\\\\.\\" + Name;
        Port = OpenHandle(DeviceName);
        if (!IsOpen(Port)) {
            const TSerialError RetryError = PortOpenError(::GetLastError(), Name);
            if (RetryError.Code != TSerialErrorCode::NotFound) {
                Error = RetryError;
            }
            return nullptr;
        }
    }
    // A name typed by a user must never lead to frames written into a file.
    DCB Dcb{};
    Dcb.DCBlength = sizeof Dcb;
    if (!::GetCommState(Port, &Dcb)) {
        ::CloseHandle(Port);
        Error = {TSerialErrorCode::NotATerminal, Name + " is not a serial port"};
        return nullptr;
    }
    const HANDLE Wake = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (Wake == nullptr) {
        Error = MapSystemError(static_cast<int>(::GetLastError()), "CreateEventA");
        ::CloseHandle(Port);
        return nullptr;
    }
    auto Link = std::make_shared<TPortLink>(Port, Wake);
    Link->Intervals = Intervals;
    return Link;
}

bool ConfigurePort(TPortLink& Link, const TLineSettings& Line, const TQueueSizes& Queues,
                   TSerialError& Error) {
    {
        TPortUse Use(Link);
        if (!Use) {
            Error = {TSerialErrorCode::Io, "the port was closed"};
            return false;
        }
        const HANDLE Port = Link.Handle();
        ::SetupComm(Port, static_cast<DWORD>(Queues.Read), static_cast<DWORD>(Queues.Write));
        COMMTIMEOUTS Timeouts{};
        ::GetCommTimeouts(Port, &Timeouts);
        // Only the gap between two bytes ends a read; CommTimeout bounds the rest.
        Timeouts.ReadIntervalTimeout = static_cast<DWORD>(Link.Intervals.ByteGap.count());
        Timeouts.ReadTotalTimeoutMultiplier = 0;
        Timeouts.ReadTotalTimeoutConstant = 0;
        Timeouts.WriteTotalTimeoutMultiplier = 0;
        Timeouts.WriteTotalTimeoutConstant = 0;
        ::SetCommTimeouts(Port, &Timeouts);
    }
    const bool Applied = Rewrite(Link, NoHandshake) && ApplyBaudRate(Link, Line.BaudRate) &&
                         ApplyParity(Link, Line.Parity) && ApplyStopbits(Link, Line.Stopbits) &&
                         ApplyDatabits(Link, Line.Databits);
    if (!Applied) {
        Error = MapSystemError(static_cast<int>(::GetLastError()), "SetCommState");
        Error.Code = TSerialErrorCode::BadSettings;
        return false;
    }
    return true;
}

bool ApplyBaudRate(TPortLink& Link, TBaudRate Value) {
    return Rewrite(
        Link, [&](DCB& Dcb) { Dcb.BaudRate = BaudRateValues[static_cast<std::size_t>(Value)]; });
}

bool ApplyParity(TPortLink& Link, TParity Value) {
    return Rewrite(Link,
                   [&](DCB& Dcb) { Dcb.Parity = ParityValues[static_cast<std::size_t>(Value)]; });
}

bool ApplyStopbits(TPortLink& Link, TStopbits Value) {
    return Rewrite(
        Link, [&](DCB& Dcb) { Dcb.StopBits = StopbitsValues[static_cast<std::size_t>(Value)]; });
}

bool ApplyDatabits(TPortLink& Link, TDatabits Value) {
    return Rewrite(
        Link, [&](DCB& Dcb) { Dcb.ByteSize = DatabitsValues[static_cast<std::size_t>(Value)]; });
}

std::int32_t ReadPort(TPortLink& Link, std::uint8_t* Dest, std::int32_t Count,
                      std::int32_t LimitMs) {
    try {
        return Transfer(Link, Dest, nullptr, Count, LimitMs);
    } catch (...) {
        return -1;  // no record could be made
    }
}

std::int32_t WritePort(TPortLink& Link, const std::uint8_t* Source, std::int32_t Count,
                       std::int32_t LimitMs) {
    try {
        return Transfer(Link, nullptr, Source, Count, LimitMs);
    } catch (...) {
        return -1;
    }
}

bool SetControlLine(TPortLink& Link, TControlLine Line, bool On) {
    TPortUse Use(Link);
    if (!Use) {
        return false;
    }
    DWORD Function = 0;
    if (Line == TControlLine::Dtr) {
        Function = On ? SETDTR : CLRDTR;
    } else {
        Function = On ? SETRTS : CLRRTS;
    }
    return ::EscapeCommFunction(Link.Handle(), Function) != 0;
}

std::optional<TPortStatus> TakePortStatus(TPortLink& Link) {
    TPortUse Use(Link);
    if (!Use) {
        return std::nullopt;
    }
    DWORD Errors = 0;
    COMSTAT Stat{};
    if (!::ClearCommError(Link.Handle(), &Errors, &Stat)) {
        return std::nullopt;
    }
    TPortStatus Status;
    Status.Errors = static_cast<std::int32_t>(Errors);
    Status.BytesWaiting = static_cast<std::int32_t>(Stat.cbInQue);
    Status.DsrHold = Stat.fDsrHold != 0;
    return Status;
}

std::optional<bool> ClearToSend(TPortLink& Link) {
    TPortUse Use(Link);
    if (!Use) {
        return std::nullopt;
    }
    DWORD Status = 0;
    if (!::GetCommModemStatus(Link.Handle(), &Status)) {
        return std::nullopt;
    }
    return (Status & MS_CTS_ON) != 0;
}

}  // namespace zov
