// Whether closing Main ends the application's message loop with the other windows
// still open. Runs the real loop: the quit on the last window closed happens only there.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace zov::test {

inline bool ClosingEndsProgram(QWidget& Main) {
    bool endedByClose = true;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&endedByClose] {
        endedByClose = false;
        QCoreApplication::exit(1);
    });
    giveUp.start(5000);
    QTimer::singleShot(0, &Main, &QWidget::close);
    const int code = QApplication::exec();
    return endedByClose && code == 0;
}

}  // namespace zov::test
