// The log window as its user meets it: lines only while it shows, in call order, from
// any thread; closing only hides it.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "closing_ends_program.h"
#include "gui/log_window.h"
#include "gui/qt_ui_thread.h"

using zov::TForm2;

namespace {

// Splitting an empty string gives a list of one empty string, so without the check an empty memo
// would count as one line.
QStringList MemoLines(const TForm2& Form) {
    const QString text = Form.Memo1()->toPlainText();
    return text.isEmpty() ? QStringList{} : text.split(u'\n');
}

}  // namespace

// Each test declares the user interface thread object before the form, so the form is destroyed
// first.
class TLogWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startsHiddenAndEmptyAtItsDesignedSize() {
        zov::TQtUiThread ui;
        TForm2 form(ui);
        QVERIFY(form.isHidden());
        QCOMPARE(form.windowTitle(), QString("Form2"));
        QCOMPARE(form.size(), QSize(664, 420));
        // Checked before the first show, while no window manager can have moved the window.
        QCOMPARE(form.pos(), QPoint(123, 167));
        QVERIFY(form.Memo1()->toPlainText().isEmpty());
        QVERIFY(!form.Memo1()->isReadOnly());
        QCOMPARE(form.Memo1()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(form.Memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form.Memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void keepsLinesOnlyWhileShowing() {
        zov::TQtUiThread ui;
        TForm2 form(ui);
        form.LogLine("TX:FF FF 00 80 7E ");  // before the Log button: dropped
        // Serves whatever the call may have queued while the form is still hidden, so that it
        // cannot turn up after the show and be taken for a kept line.
        QCoreApplication::processEvents();

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LogLine("RX:FF FF 01 06 80 00 02 00 05 8C ");
        QTRY_COMPARE(MemoLines(form), QStringList{"RX:FF FF 01 06 80 00 02 00 05 8C "});

        // Turns null if closing destroys the form instead of hiding it.
        QPointer<TForm2> alive(&form);
        QVERIFY(form.close());
        QCoreApplication::processEvents();
        QVERIFY(alive);
        QVERIFY(form.isHidden());
        form.LogLine(" --- wOczek 01 02 ");  // while closed: dropped for good
        QCoreApplication::processEvents();

        form.show();
        form.LogLine("TX:EE EE 00 12 34 ");
        // The line from before the close is still there, the one logged while closed is not, and
        // the new one follows at the end.
        QTRY_COMPARE(MemoLines(form),
                     (QStringList{"RX:FF FF 01 06 80 00 02 00 05 8C ", "TX:EE EE 00 12 34 "}));
    }

    void aLineArrivingAfterTheWindowClosedIsDropped() {
        zov::TQtUiThread ui;
        TForm2 form(ui);
        form.show();
        form.LogLine("TX:01 ");  // queued while showing ...
        form.close();            // ... but the window is gone when it is served
        QCoreApplication::processEvents();
        form.show();
        // A line held back at the close rather than dropped would appear in this second round of
        // events.
        QCoreApplication::processEvents();
        QVERIFY(form.Memo1()->toPlainText().isEmpty());
    }

    // The worker and the receive path take turns; the user interface thread serves no
    // events in between, so a line logged there must not overtake the worker's.
    void linesFromTwoThreadsKeepCallOrder() {
        zov::TQtUiThread ui;
        TForm2 form(ui);
        form.show();
        QStringList expected;
        for (int i = 0; i < 5; ++i) {
            const std::string tx = "TX:0" + std::to_string(i) + " ";
            const std::string rx = "RX:1" + std::to_string(i) + " ";
            std::thread worker([&form, &tx] { form.LogLine(tx); });
            // Joining before the next call fixes the order: TX:00, RX:10, TX:01, RX:11 and so on.
            // It also blocks this thread, so LogLine on the worker must return without waiting for
            // events to be served.
            worker.join();
            form.LogLine(rx);
            expected << QString::fromStdString(tx) << QString::fromStdString(rx);
        }
        QTRY_COMPARE(MemoLines(form), expected);
    }

    void concurrentLinesStayWholeAndInEachThreadsOrder() {
        zov::TQtUiThread ui;
        TForm2 form(ui);
        form.show();
        constexpr int kPerThread = 2000;
        const std::string filler(60, 'A');
        // Each line reads tag, counter, filler, such as W:0: followed by 60 letters A; a torn or
        // mixed line breaks the three-part split or the filler comparison.
        auto writer = [&](char Tag) {
            for (int i = 0; i < kPerThread; ++i) {
                form.LogLine(std::string(1, Tag) + ":" + std::to_string(i) + ":" + filler);
            }
        };
        std::thread first(writer, 'W');
        std::thread second(writer, 'R');
        // The third writer is the user interface thread itself, which serves no events until all
        // three are done, so up to 6000 lines wait to be shown.
        writer('U');
        first.join();
        second.join();
        QTRY_COMPARE(MemoLines(form).size(), 3 * kPerThread);

        // A new tag starts at 0, so each thread's counters must run 0, 1, 2 without gap, repeat or
        // swap. W:0, R:0, W:1 passes; W:1 ahead of W:0 fails. How the threads interleave is left
        // open.
        std::map<QChar, int> next;
        for (const QString& line : MemoLines(form)) {
            const QStringList parts = line.split(u':');
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[2], QString::fromStdString(filler));
            const QChar tag = parts[0].at(0);
            QCOMPARE(parts[1].toInt(), next[tag]);
            ++next[tag];
        }
        QCOMPARE(next.size(), std::size_t{3});
    }

    void theMemoFillsTheWindow() {
        zov::TQtUiThread ui;
        TForm2 form(ui);
        form.show();
        // From the designed size to wider and lower, then to narrower and taller, so both
        // dimensions grow and shrink.
        for (const QSize size : {QSize(664, 420), QSize(900, 250), QSize(300, 600)}) {
            form.resize(size);
            QTRY_COMPARE(form.Memo1()->geometry(), form.rect());
        }
    }

    // Closing the main window ends the program even while the log window is open.
    void doesNotKeepTheProgramRunning() {
        zov::TQtUiThread ui;
        QWidget main;
        TForm2 form(ui);
        main.show();
        form.show();
        // If the open log window held off the quit, the helper's five-second timer would end the
        // loop and the result would be false.
        QVERIFY(zov::test::ClosingEndsProgram(main));
    }
};

QTEST_MAIN(TLogWindowTest)
#include "log_window_test.moc"
