// The test's own thread as the user interface thread: hand-overs run at once.
#pragma once

#include <functional>
#include <thread>

#include "handover/ui_thread.h"

namespace zov::test {

class TDirectUiThread final : public TUiThread {
  public:
    void RunAndWait(const std::function<void()>& Routine) override { Routine(); }
    void Post(std::function<void()> Routine) override { Routine(); }
    void WaitServing(const std::function<bool()>& Done) override {
        while (!Done()) {
            std::this_thread::yield();
        }
    }
    bool IsUiThread() const override { return std::this_thread::get_id() == FOwner; }

  private:
    std::thread::id FOwner = std::this_thread::get_id();
};

}  // namespace zov::test
