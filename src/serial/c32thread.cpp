// The event thread's members that do not depend on the system: its owner's side of the
// shared state and the hand-over of events.
#include "serial/c32thread.h"

#include <utility>

#include "serial/c32thread_state.h"

namespace zov {

TC32ThreadState::TC32ThreadState(TUiThread& AUi, TPortLinkPtr ALink, std::uint32_t AMask,
                                 TC32Thread::TCommEvent AOnCommEvent)
    : Ui(AUi), Link(std::move(ALink)), Mask(AMask), OnCommEvent(std::move(AOnCommEvent)) {}

void TC32ThreadState::HandOver(std::uint32_t Events) {
    EventMask = Events;
    Ui.RunAndWait([this, Events] {
        TC32Thread* current = Owner;
        if (current && OnCommEvent) {
            OnCommEvent(*current, Events);
        }
    });
}

void TC32ThreadState::MarkFinished() {
    {
        std::lock_guard lock(FinishMutex);
        Finished = true;
    }
    FinishSignal.notify_all();
    // Wakes a Disconnect that waits on the user interface thread while serving.
    Ui.Post([] {});
}

TC32Thread::~TC32Thread() {
    FState->Owner = nullptr;
    if (!FThread.joinable()) {
        return;
    }
    if (Finished()) {
        FThread.join();
        return;
    }
    SignalStop();
    Terminate();
    FThread.detach();  // the body holds its own share of the state
}

void TC32Thread::SignalStop() {
    FState->WakeToStop();
}

void TC32Thread::Terminate() {
    FState->Terminated = true;
}

void TC32Thread::SignalTxEmpty() {
    // A body that does not report the event is not woken for every write.
    if (FState->Mask & kEvTxEmpty) {
        FState->WakeForTxEmpty();
    }
}

bool TC32Thread::Finished() const {
    std::lock_guard lock(FState->FinishMutex);
    return FState->Finished;
}

bool TC32Thread::WaitFinished(std::chrono::milliseconds Limit) const {
    std::unique_lock lock(FState->FinishMutex);
    return FState->FinishSignal.wait_for(lock, Limit, [&] { return FState->Finished; });
}

std::uint32_t TC32Thread::WaitMask() const {
    return FState->Mask;
}

std::uint32_t TC32Thread::EventMask() const {
    return FState->EventMask;
}

}  // namespace zov
