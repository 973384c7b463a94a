// The operations under way on one open port. The handle is closed by whoever gives back
// the last use once closing was requested, so it is never closed under a transfer nor used
// after it was closed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "serial/link_intervals.h"

namespace zov {

class TLinkUses {
  public:
    // CloseHandle runs exactly once, without the lock held.
    explicit TLinkUses(std::function<void()> CloseHandle);
    // Closes the handle if nobody did.
    ~TLinkUses();
    TLinkUses(const TLinkUses&) = delete;
    TLinkUses& operator=(const TLinkUses&) = delete;

    // A use keeps the handle open; it is refused once closing was requested.
    bool Acquire();
    void Release();
    // True for the first request only; closes at once when no use is held.
    bool RequestClose();
    bool Closed() const;
    // Bounded wait for the handle to be closed; true once it is.
    bool WaitClosed(std::chrono::milliseconds Limit) const;

  private:
    void Close();

    const std::function<void()> FCloseHandle;
    mutable std::mutex FMutex;
    mutable std::condition_variable FClosedSignal;
    int FUses = 0;
    bool FClosing = false;
    bool FCloseClaimed = false;  // one caller, the last user, closes the handle
    bool FClosed = false;
};

// What every system's link has in common: the uses under way and a close request that
// wakes every wait once. Each system's link derives from it.
class TLinkBase {
  public:
    TLinkBase(const TLinkBase&) = delete;
    TLinkBase& operator=(const TLinkBase&) = delete;

    // A use keeps the handle open; it is refused once closing was requested.
    bool Acquire() { return FUses.Acquire(); }
    void Release() { FUses.Release(); }
    // Wakes every wait on the link; the handle is closed when its last use ends.
    void RequestClose();
    bool Closed() const { return FUses.Closed(); }
    // Bounded wait for the handle to be closed; true once it is.
    bool WaitClosed(std::chrono::milliseconds Limit) const { return FUses.WaitClosed(Limit); }

    // Waits under way on the link (a transfer's for the system, the event thread's for
    // line events), marked by TWaitMark.
    int Waiting() const { return FWaiting.load(); }

    // Set once when the port opens, before the link is shared.
    TLinkIntervals Intervals;

  protected:
    // CloseHandle runs once, without a lock held; WakeWaiters at the first close request.
    TLinkBase(std::function<void()> CloseHandle, std::function<void()> WakeWaiters);
    ~TLinkBase() = default;
    // For each system's destructor, before its members go: the handle is closed with
    // them still there (no use is held by then).
    void CloseWhileMembersLive() { FUses.RequestClose(); }

  private:
    friend class TWaitMark;

    const std::function<void()> FWakeWaiters;
    TLinkUses FUses;
    std::atomic<int> FWaiting{0};
};

// Counts one wait on a link for its scope, set right before the system call that waits, so
// that a caller can act while the wait is under way instead of guessing when it began.
class TWaitMark {
  public:
    explicit TWaitMark(TLinkBase& Link) : FLink(Link) { ++FLink.FWaiting; }
    ~TWaitMark() { --FLink.FWaiting; }
    TWaitMark(const TWaitMark&) = delete;
    TWaitMark& operator=(const TWaitMark&) = delete;

  private:
    TLinkBase& FLink;
};

// Holds one use of a link for a scope.
template <typename TLink>
class TScopedUse {
  public:
    explicit TScopedUse(TLink& Link) : FLink(Link), FHeld(Link.Acquire()) {}
    ~TScopedUse() {
        if (FHeld) {
            FLink.Release();
        }
    }
    TScopedUse(const TScopedUse&) = delete;
    TScopedUse& operator=(const TScopedUse&) = delete;
    explicit operator bool() const { return FHeld; }

  private:
    TLink& FLink;
    bool FHeld;
};

}  // namespace zov
