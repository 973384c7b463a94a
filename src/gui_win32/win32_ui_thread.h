// The hand-over to the user interface thread on Win32: routines queued here and a message
// posted to a hidden window of that thread, so that any message loop serves them, the
// modal loops of message boxes too.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "handover/ui_thread.h"

namespace zov {

class TWin32UiThread final : public TUiThread {
  public:
    // Made on the user interface thread.
    TWin32UiThread();
    ~TWin32UiThread() override;
    TWin32UiThread(const TWin32UiThread&) = delete;
    TWin32UiThread& operator=(const TWin32UiThread&) = delete;

    void RunAndWait(const std::function<void()>& Routine) override;
    void Post(std::function<void()> Routine) override;
    // Serves the queued routines only, not the user's input: the caller is on its way out
    // of something (a shutdown, a port closing) and must not be re-entered by a click.
    void WaitServing(const std::function<bool()>& Done) override;
    bool IsUiThread() const override;

  private:
    struct TWaiter {
        std::mutex Lock;
        std::condition_variable Ran;
        bool Done = false;
    };
    struct TItem {
        std::function<void()> Routine;
        TWaiter* Waiter = nullptr;  // set by RunAndWait
    };

    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
    void Enqueue(TItem Item);
    // Runs the oldest queued routine; false when none was queued.
    bool ServeOne();

    const DWORD FThreadId;
    HWND FWindow = nullptr;
    std::mutex FLock;
    std::condition_variable FArrived;
    std::deque<TItem> FQueue;
};

}  // namespace zov
