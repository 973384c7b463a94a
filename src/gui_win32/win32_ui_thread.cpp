#include "gui_win32/win32_ui_thread.h"

#include <chrono>
#include <thread>

#include "gui_win32/window_class.h"
#include "handover/run_guarded.h"

namespace zov {

namespace {

constexpr UINT kServeMessage = WM_APP + 1;
constexpr wchar_t kClassName[] = L"ZovHandOver";
// Done() is looked at no less often than this while nothing arrives.
constexpr auto kDonePollPeriod = std::chrono::milliseconds(20);

}  // namespace

TWin32UiThread::TWin32UiThread() : FThreadId(::GetCurrentThreadId()) {
    RegisterWindowClass(kClassName, WindowProc);
    FWindow = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), this);
}

TWin32UiThread::~TWin32UiThread() {
    if (FWindow) {
        ::DestroyWindow(FWindow);
    }
}

LRESULT CALLBACK TWin32UiThread::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (Message == WM_NCCREATE) {
        const auto* Create = reinterpret_cast<const CREATESTRUCTW*>(L);
        ::SetWindowLongPtrW(Window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
    }
    auto* Self = reinterpret_cast<TWin32UiThread*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Message == kServeMessage && Self) {
        // One message per routine; a routine served meanwhile by a nested loop leaves
        // this one nothing to do.
        Self->ServeOne();
        return 0;
    }
    return ::DefWindowProcW(Window, Message, W, L);
}

bool TWin32UiThread::IsUiThread() const {
    return ::GetCurrentThreadId() == FThreadId;
}

void TWin32UiThread::Enqueue(TItem Item) {
    {
        std::lock_guard Hold(FLock);
        FQueue.push_back(std::move(Item));
    }
    FArrived.notify_all();
    ::PostMessageW(FWindow, kServeMessage, 0, 0);
}

bool TWin32UiThread::ServeOne() {
    TItem Item;
    {
        std::lock_guard Hold(FLock);
        if (FQueue.empty()) {
            return false;
        }
        Item = std::move(FQueue.front());
        FQueue.pop_front();
    }
    RunGuarded(Item.Routine);
    if (Item.Waiter) {
        {
            std::lock_guard Hold(Item.Waiter->Lock);
            Item.Waiter->Done = true;
        }
        Item.Waiter->Ran.notify_all();
    }
    return true;
}

void TWin32UiThread::RunAndWait(const std::function<void()>& Routine) {
    if (IsUiThread()) {
        RunGuarded(Routine);
        return;
    }
    TWaiter Waiter;
    Enqueue({[&Routine] { Routine(); }, &Waiter});
    std::unique_lock Hold(Waiter.Lock);
    Waiter.Ran.wait(Hold, [&Waiter] { return Waiter.Done; });
}

void TWin32UiThread::Post(std::function<void()> Routine) {
    Enqueue({std::move(Routine), nullptr});
}

void TWin32UiThread::WaitServing(const std::function<bool()>& Done) {
    if (!IsUiThread()) {
        while (!Done()) {
            std::this_thread::sleep_for(kDonePollPeriod);
        }
        return;
    }
    while (!Done()) {
        if (ServeOne()) {
            continue;
        }
        std::unique_lock Hold(FLock);
        FArrived.wait_for(Hold, kDonePollPeriod, [this] { return !FQueue.empty(); });
    }
}

}  // namespace zov
