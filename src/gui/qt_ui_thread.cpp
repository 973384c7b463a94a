#include "gui/qt_ui_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "handover/run_guarded.h"

namespace zov {

namespace {

// Done() is looked at no less often than this while nothing arrives.
constexpr int kDonePollPeriodMs = 20;

}  // namespace

TQtUiThread::TQtUiThread() = default;

bool TQtUiThread::IsUiThread() const {
    return QThread::currentThread() == thread();
}

void TQtUiThread::RunAndWait(const std::function<void()>& Routine) {
    if (IsUiThread()) {
        RunGuarded(Routine);
        return;
    }
    QMetaObject::invokeMethod(
        this, [&Routine] { RunGuarded(Routine); }, Qt::BlockingQueuedConnection);
}

void TQtUiThread::Post(std::function<void()> Routine) {
    QMetaObject::invokeMethod(
        this, [Routine = std::move(Routine)] { RunGuarded(Routine); }, Qt::QueuedConnection);
}

void TQtUiThread::WaitServing(const std::function<bool()>& Done) {
    if (!IsUiThread()) {
        while (!Done()) {
            QThread::msleep(kDonePollPeriodMs);
        }
        return;
    }
    QTimer Poll;
    Poll.start(kDonePollPeriodMs);
    while (!Done()) {
        // Called from inside a served hand-over (a worker's move to ssFailed closing the
        // port), the event loop would not deliver the hand-over queued meanwhile: its
        // wake-up was taken by the one being served. Posted calls are sent here directly.
        QCoreApplication::sendPostedEvents();
        if (Done()) {
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
    }
}

}  // namespace zov
