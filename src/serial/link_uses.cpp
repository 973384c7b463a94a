#include "serial/link_uses.h"

#include <utility>

namespace zov {

TLinkUses::TLinkUses(std::function<void()> CloseHandle) : FCloseHandle(std::move(CloseHandle)) {}

TLinkUses::~TLinkUses() {
    bool open = false;
    {
        std::lock_guard lock(FMutex);
        open = !FCloseClaimed;
        FClosing = true;
        FCloseClaimed = true;
    }
    if (open) {
        Close();
    }
}

bool TLinkUses::Acquire() {
    std::lock_guard lock(FMutex);
    if (FClosing) {
        return false;
    }
    ++FUses;
    return true;
}

void TLinkUses::Release() {
    bool closeNow = false;
    {
        std::lock_guard lock(FMutex);
        --FUses;
        closeNow = FClosing && FUses == 0 && !FCloseClaimed;
        FCloseClaimed = FCloseClaimed || closeNow;
    }
    if (closeNow) {
        Close();
    }
}

bool TLinkUses::RequestClose() {
    bool closeNow = false;
    {
        std::lock_guard lock(FMutex);
        if (FClosing) {
            return false;
        }
        FClosing = true;
        closeNow = FUses == 0;
        FCloseClaimed = closeNow;
    }
    if (closeNow) {
        Close();
    }
    return true;
}

bool TLinkUses::Closed() const {
    std::lock_guard lock(FMutex);
    return FClosed;
}

bool TLinkUses::WaitClosed(std::chrono::milliseconds Limit) const {
    std::unique_lock lock(FMutex);
    return FClosedSignal.wait_for(lock, Limit, [&] { return FClosed; });
}

void TLinkUses::Close() {
    FCloseHandle();
    {
        std::lock_guard lock(FMutex);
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
