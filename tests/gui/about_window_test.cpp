// The about window as its user meets it: the image's lines, its look, and any mouse
// button closing it for good.
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "closing_ends_program.h"
#include "gui/about_window.h"

// Builds about windows from made-up image headers and reads back what the list box, the frame and
// the window flags report. One helper supplies the header, another turns the list's items into
// strings, so a whole window's text is compared at once. Windows that must destroy themselves are
// created on the heap and watched through a QPointer; the others live on the stack. Declaring the
// header as a metatype is what lets it travel through a column of the test data table.
Q_DECLARE_METATYPE(zov::THeaderInfo)

using zov::TFAbout;

namespace {

zov::THeaderInfo Header(zov::TImageSource Source, std::string BuildTime, std::string Path) {
    zov::THeaderInfo header;
    header.Version = "205 PL";
    header.BuildTime = std::move(BuildTime);
    header.KindCode = "00";
    header.Source = Source;
    header.FilePath = std::move(Path);
    return header;
}

QStringList ListLines(const TFAbout& About) {
    QStringList lines;
    for (int i = 0; i < About.ListBox1()->count(); ++i) {
        lines << About.ListBox1()->item(i)->text();
    }
    return lines;
}

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the rows for the test of
// the same name, which then runs once per row.
class TAboutWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // 1767225600 s = 20454 days = 2026-01-01; 86399 s is still 1970-01-01.
    void showsTheImagesLines_data() {
        QTest::addColumn<zov::THeaderInfo>("header");
        QTest::addColumn<QStringList>("lines");
        // A path gets a line of its own between firmware and loader, so this row expects three
        // lines and the rows with an empty path two.
        QTest::newRow("file") << Header(zov::TImageSource::srcFile, "1767225600",
                                        "/home/serwis/obrazy/zov 205.zov")
                              << QStringList{"Firmware v.205 PL  2026-01-01 (File)",
                                             "/home/serwis/obrazy/zov 205.zov",
                                             "Loader   v.1.0d PL"};
        QTest::newRow("embedded") << Header(zov::TImageSource::srcMemory, "86399", "")
                                  << QStringList{"Firmware v.205 PL  1970-01-01 (Memory)",
                                                 "Loader   v.1.0d PL"};
        // Text that is no number must give the same date as zero seconds, not drop the line.
        QTest::newRow("unreadable build time")
            << Header(zov::TImageSource::srcMemory, "wczoraj", "")
            << QStringList{"Firmware v.205 PL  1970-01-01 (Memory)", "Loader   v.1.0d PL"};
    }
    void showsTheImagesLines() {
        QFETCH(zov::THeaderInfo, header);
        QFETCH(QStringList, lines);
        TFAbout about(header);
        QVERIFY(about.ListBox1()->count() == 0);  // filled when shown
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(ListLines(about), lines);
    }

    void looksAsDesigned() {
        TFAbout about(Header(zov::TImageSource::srcMemory, "0", ""));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const Qt::WindowFlags flags = about.windowFlags();
        QVERIFY(flags.testFlag(Qt::Tool));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(about.windowTitle().trimmed().isEmpty());
        QCOMPARE(about.size(), QSize(563, 186));
        // Equal limits are what keep the user from resizing the window.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.ListBox1()->geometry(), about.rect());
        QVERIFY(about.ListBox1()->font().bold());
        // Three pixels in from the bottom right corner no text reaches, so the pixel shows the
        // list's background.
        const QImage shot = about.ListBox1()->viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(192, 192, 192));
        const QRect screen = about.screen()->availableGeometry();
        // QRect::center() rounds to whole pixels: a 563 px frame on a 1920 px screen starts at 678
        // or 679, giving centre 959 or 960 against the screen's 959.
        QVERIFY(qAbs(about.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(about.frameGeometry().center().y() - screen.center().y()) <= 1);
    }

    void anyMouseButtonInTheListClosesAndDestroysIt_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }
    void anyMouseButtonInTheListClosesAndDestroysIt() {
        QFETCH(Qt::MouseButton, button);
        QPointer<TFAbout> about = new TFAbout(Header(zov::TImageSource::srcMemory, "0", ""));
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // Only a press is sent, so closing must not wait for the release. The point lies below the
        // two lines of text: an empty part of the list has to react too.
        QTest::mousePress(about->ListBox1()->viewport(), button, {}, QPoint(200, 150));
        // Deletion on close is deferred, so events must be served before the pointer turns null.
        QTRY_VERIFY(about.isNull());
    }

    void theCloseButtonDestroysIt() {
        QPointer<TFAbout> about = new TFAbout(Header(zov::TImageSource::srcMemory, "0", ""));
        about->show();
        QVERIFY(about->close());
        QTRY_VERIFY(about.isNull());
    }

    // Closing the main window ends the program even while the about window is open.
    void doesNotKeepTheProgramRunning() {
        QWidget main;
        TFAbout about(Header(zov::TImageSource::srcMemory, "0", ""));
        about.setAttribute(Qt::WA_DeleteOnClose, false);  // lives on the stack here
        main.show();
        about.show();
        QVERIFY(zov::test::ClosingEndsProgram(main));
    }
};

QTEST_MAIN(TAboutWindowTest)
#include "about_window_test.moc"
