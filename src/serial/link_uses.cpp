/*
 * Counts the uses of a handle and runs its close callback once. RequestClose bars new uses;
 * whichever of RequestClose, the last Release or the destructor sets FCloseClaimed under the mutex
 * then calls Close outside it. TLinkBase adds waking the waiters, so that blocked operations can
 * end and release their uses.
 */
#include "serial/link_uses.h"

#include <utility>

namespace zov {

TLinkUses::TLinkUses(std::function<void()> CloseHandle) : FCloseHandle(std::move(CloseHandle)) {}

TLinkUses::~TLinkUses() {
    bool Open = false;
    {
        std::lock_guard Lock(FMutex);
        Open = !FCloseClaimed;
        FClosing = true;
        FCloseClaimed = true;
    }
    if (Open) {
        Close();
    }
}

bool TLinkUses::Acquire() {
    std::lock_guard Lock(FMutex);
    if (FClosing) {
        return false;
    }
    ++FUses;
    return true;
}

void TLinkUses::Release() {
    bool CloseNow = false;
    {
        std::lock_guard Lock(FMutex);
        --FUses;
        // With two uses held at the request, the first Release leaves 1 and the second reaches 0
        // and claims the close.
        CloseNow = FClosing && FUses == 0 && !FCloseClaimed;
        FCloseClaimed = FCloseClaimed || CloseNow;
    }
    if (CloseNow) {
        Close();
    }
}

bool TLinkUses::RequestClose() {
    bool CloseNow = false;
    {
        std::lock_guard Lock(FMutex);
        if (FClosing) {
            return false;
        }
        FClosing = true;
        CloseNow = FUses == 0;
        FCloseClaimed = CloseNow;
    }
    if (CloseNow) {
        Close();
    }
    return true;
}

bool TLinkUses::Closed() const {
    std::lock_guard Lock(FMutex);
    return FClosed;
}

bool TLinkUses::WaitClosed(std::chrono::milliseconds Limit) const {
    std::unique_lock Lock(FMutex);
    return FClosedSignal.wait_for(Lock, Limit, [&] { return FClosed; });
}

void TLinkUses::Close() {
    // FClosed is set after the callback returns, so WaitClosed cannot report true while the handle
    // is still being closed.
    FCloseHandle();
    {
        std::lock_guard Lock(FMutex);
        FClosed = true;
    }
    FClosedSignal.notify_all();
}

TLinkBase::TLinkBase(std::function<void()> CloseHandle, std::function<void()> WakeWaiters)
    : FWakeWaiters(std::move(WakeWaiters)), FUses(std::move(CloseHandle)) {}

void TLinkBase::RequestClose() {
    if (FUses.RequestClose()) {
        FWakeWaiters();
    }
}

}  // namespace zov
