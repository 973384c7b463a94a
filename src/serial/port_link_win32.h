// The Win32 link: a port handle opened for overlapped transfers, an event that wakes every
// wait once closing was requested, and the count of operations under way, so that the
// handle is closed only after the last one ended.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "serial/link_uses.h"
#include "serial/port_link.h"

namespace zov {

// One overlapped transfer. The system moves bytes into and out of the record's own buffer,
// never the caller's, so a transfer that outlives its call cannot touch freed memory.
struct TCommTransfer {
    explicit TCommTransfer(std::size_t Size);  // throws std::system_error without an event
    ~TCommTransfer();
    TCommTransfer(const TCommTransfer&) = delete;
    TCommTransfer& operator=(const TCommTransfer&) = delete;

    OVERLAPPED Overlapped{};
    std::vector<std::uint8_t> Buffer;
};

class TPortLink : public TLinkBase {
  public:
    TPortLink(HANDLE Port, HANDLE WakeEvent);
    ~TPortLink();

    HANDLE Handle() const { return FPort; }          // only while a use is held
    HANDLE WakeEvent() const { return FWakeEvent; }  // signalled once closing was requested

    // A transfer that the system did not end even when cancelled: its record stays valid
    // until the handle is closed, which ends every transfer of the handle.
    void KeepUnfinished(std::unique_ptr<TCommTransfer> Transfer);

  private:
    void CloseNow();

    const HANDLE FPort;
    const HANDLE FWakeEvent;
    std::mutex FKeptMutex;
    std::vector<std::unique_ptr<TCommTransfer>> FKept;
};

using TPortUse = TScopedUse<TPortLink>;

// How long a cancelled transfer or line-event wait is given to end before its record is
// kept instead of released.
inline constexpr DWORD kCancelGraceMs = 1000;

// Cancels an overlapped operation and waits up to kCancelGraceMs for it to end. True once
// the system is done with the overlapped block; Moved then holds what it transferred (or
// nothing when it failed).
bool CancelAndCollect(HANDLE Port, OVERLAPPED& Overlapped, std::optional<DWORD>& Moved);

}  // namespace zov
