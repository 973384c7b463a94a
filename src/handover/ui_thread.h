// The hand-over to the user interface thread: the one toolkit service that the
// serial event thread, the worker and the log need. The windows implement it with
// Qt; the command-line tools and the tests with TMainQueue.
#pragma once

#include <functional>

namespace zov {

class TUiThread {
  public:
    virtual ~TUiThread() = default;

    // Runs Routine on the user interface thread and returns once it has run.
    // Called on the user interface thread itself, it runs Routine directly.
    virtual void RunAndWait(const std::function<void()>& Routine) = 0;

    // Queues Routine to run on the user interface thread later, in call order.
    virtual void Post(std::function<void()> Routine) = 0;

    // On the user interface thread: keeps serving hand-overs until Done() is true.
    // Done is looked at after every served routine and at least every 20 ms.
    virtual void WaitServing(const std::function<bool()>& Done) = 0;

    virtual bool IsUiThread() const = 0;
};

}  // namespace zov
