// The Qt application's thread as the user interface thread, for window tests: posted
// routines run from the event loop in call order.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <functional>

#include "handover/ui_thread.h"

namespace zov::test {

class TQtPostUiThread final : public TUiThread {
  public:
    void RunAndWait(const std::function<void()>& Routine) override {
        if (IsUiThread()) {
            Routine();
        } else {
            QMetaObject::invokeMethod(qApp, Routine, Qt::BlockingQueuedConnection);
        }
    }
    void Post(std::function<void()> Routine) override {
        QMetaObject::invokeMethod(qApp, std::move(Routine), Qt::QueuedConnection);
    }
    void WaitServing(const std::function<bool()>& Done) override {
        while (!Done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    bool IsUiThread() const override { return QThread::currentThread() == qApp->thread(); }
};

}  // namespace zov::test
