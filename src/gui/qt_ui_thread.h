// The hand-over to the user interface thread on Qt: blocking queued calls, which the
// nested event loops of modal dialogs serve as well.
#pragma once

#include <QObject>

#include "handover/ui_thread.h"

namespace zov {

class TQtUiThread final : public QObject, public TUiThread {
    Q_OBJECT
  public:
    // Made on the user interface thread (the one that runs QApplication).
    TQtUiThread();

    void RunAndWait(const std::function<void()>& Routine) override;
    void Post(std::function<void()> Routine) override;
    // Serves queued calls and timers, not the user's input: the caller is on its way out
    // of something (a shutdown, a port closing) and must not be re-entered by a click.
    void WaitServing(const std::function<bool()>& Done) override;
    bool IsUiThread() const override;
};

}  // namespace zov
