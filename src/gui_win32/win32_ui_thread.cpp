/*
 * Lets other threads have routines run on the thread that constructed the object. Enqueue puts a
 * routine into FQueue under FLock, then wakes WaitServing through FArrived and posts a message to
 * a hidden window; whichever gets there first takes the oldest routine in ServeOne. RunAndWait
 * holds its caller until the routine has run, while Post returns without waiting.
 */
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

// The message-only window belongs to the constructing thread, so messages posted to it from other
// threads are dispatched there.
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
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(L);
        ::SetWindowLongPtrW(Window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TWin32UiThread*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Message == kServeMessage && self) {
        // One message per routine; a routine served meanwhile by a nested loop leaves
        // this one nothing to do.
        self->ServeOne();
        return 0;
    }
    return ::DefWindowProcW(Window, Message, W, L);
}

bool TWin32UiThread::IsUiThread() const {
    return ::GetCurrentThreadId() == FThreadId;
}

void TWin32UiThread::Enqueue(TItem Item) {
    {
        std::lock_guard hold(FLock);
        FQueue.push_back(std::move(Item));
    }
    FArrived.notify_all();
    ::PostMessageW(FWindow, kServeMessage, 0, 0);
}

bool TWin32UiThread::ServeOne() {
    TItem item;
    {
        std::lock_guard hold(FLock);
        if (FQueue.empty()) {
            return false;
        }
        item = std::move(FQueue.front());
        FQueue.pop_front();
    }
    // Run with FLock released, so that the routine may itself queue more or serve others from a
    // nested loop.
    RunGuarded(item.Routine);
    if (item.Waiter) {
        {
            std::lock_guard hold(item.Waiter->Lock);
            item.Waiter->Done = true;
        }
        item.Waiter->Ran.notify_all();
    }
    return true;
}

void TWin32UiThread::RunAndWait(const std::function<void()>& Routine) {
    // Waiting here on the user interface thread would block the thread that has to serve the
    // queue, so the routine runs directly.
    if (IsUiThread()) {
        RunGuarded(Routine);
        return;
    }
    TWaiter waiter;
    // Capturing Routine by reference holds because this call does not return before the routine
    // has run.
    Enqueue({[&Routine] { Routine(); }, &waiter});
    std::unique_lock hold(waiter.Lock);
    waiter.Ran.wait(hold, [&waiter] { return waiter.Done; });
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
    // Done() is asked again after each served routine. If it turns true with nothing queued, that
    // is noticed after about 20 ms.
    while (!Done()) {
        if (ServeOne()) {
            continue;
        }
        std::unique_lock hold(FLock);
        FArrived.wait_for(hold, kDonePollPeriod, [this] { return !FQueue.empty(); });
    }
}

}  // namespace zov
