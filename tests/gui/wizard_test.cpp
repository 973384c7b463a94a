// The wizard as a technician drives it: clicks on Next and Stop, a port name typed into
// the drop-down, against zovsim on a pseudo-terminal. Questions are answered by a script
// except where the message boxes themselves are under test.
#include <signal.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "gui/about_window.h"
#include "gui/qt_dialogs.h"
#include "gui/wizard_program.h"
#include "image/intel_hex.h"
#include "support/child_process.h"
#include "support/demo_image.h"
#include "support/file_text.h"
#include "support/scripted_dialogs.h"

using namespace std::chrono_literals;

namespace zov {
namespace {

// Pure lime and red, compared exactly with a pixel of a drawn panel: lime marks the step that is
// current or has succeeded, red the one that has failed.
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

// This process's threads that carry no name of their own. Qt names every thread it starts
// (its pooled threads among them) as it starts it; a std::thread keeps the name of the
// thread that started it, the main thread's.
std::set<QString> UnnamedThreads() {
    const auto ReadName = [](const QString& Task) {
        QFile File(QStringLiteral("/proc/self/task/%1/comm").arg(Task));
        return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()).trimmed()
                                              : QString();
    };
    const QString MainName = ReadName(QString::number(QCoreApplication::applicationPid()));
    std::set<QString> Unnamed;
    for (const QString& Task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (Task != QString::number(QCoreApplication::applicationPid()) &&
            ReadName(Task) == MainName) {
            Unnamed.insert(Task);
        }
    }
    return Unnamed;
}

// Those of Threads still running.
QStringList Running(const std::set<QString>& Threads) {
    QStringList Left;
    for (const QString& Task : Threads) {
        if (QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(Task))) {
            Left.append(Task);
        }
    }
    return Left;
}

// Waits in loops that block between events, as the program's own loop does: the bar is
// refreshed only when the loop is about to block (QTest's waits never block).
bool WaitBlocking(const std::function<bool()>& Done, int LimitMs = 5000) {
    QElapsedTimer Took;
    Took.start();
    while (!Done() && Took.elapsed() < LimitMs) {
        // Each turn runs a fresh loop for about 20 ms. The timer is what ends it: with no other
        // event to quit it, exec() would not return and Done would not be asked again.
        QEventLoop Loop;
        QTimer::singleShot(20, &Loop, &QEventLoop::quit);
        Loop.exec();
    }
    // Asked once more after the loop, so a condition met in the last slice still counts, and
    // running out of time gives false.
    return Done();
}

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT

  private:
    // The simulator with a memory dump and a report in the test's folder.
    void StartSim(QStringList Options) {
        // The fixed arguments come first and the test's own options follow. Dir must exist by now,
        // which init sees to.
        std::vector<std::string> Argv = {ZOVSIM_PATH, "--report", Path("report.json"), "--dump",
                                         Path("memory.hex")};
        for (const auto& Option : Options) {
            Argv.push_back(Option.toStdString());
        }
        Sim = std::make_unique<test::TChildProcess>(Argv);
        // The simulator's first output line is the name of its port, which ToIdentification later
        // types into the drop-down. Without a line in 5 s the check fails and shows what the
        // simulator wrote to stderr.
        const auto Line = Sim->FirstLine(5s);
        QVERIFY2(Line.has_value(), Sim->Stderr().c_str());
        Port = QString::fromStdString(*Line);
    }
    // Asks the simulator to end and waits until it has. Tests read memory.hex only after this, so
    // they do not meet a half-written dump.
    void StopSim() {
        Sim->Signal(SIGTERM);
        QVERIFY(Sim->Wait(5s).has_value());
    }
    std::string Path(const char* Name) const {
        return Dir->filePath(QString::fromUtf8(Name)).toStdString();
    }

    // With no Answers the program shows its real message boxes; with the scripted dialogs it asks
    // them instead. An exit code at this point would mean that the program ended without a wizard,
    // so it must be empty before Form() is used.
    void StartProgram(TDialogs* Answers = nullptr) {
        Program = std::make_unique<TWizardProgram>(std::vector<std::string>{}, Answers);
        QVERIFY(!Program->ExitCode().has_value());
        Form().show();
        // Clicks and grabbed pixels need a window that is really on the screen, so the helper
        // waits for that and not just for show().
        QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    }
    TForm1& Form() { return Program->Form1(); }
    // Looks the widget up by type and object name, at any depth below the form. A wrong name or
    // type gives null, so these names must match the form's.
    template <typename T>
    T* Find(const char* Name) {
        return Form().findChild<T*>(QString::fromUtf8(Name));
    }
    QPushButton* Next() { return Find<QPushButton>("ButDalej"); }
    QPushButton* Stop() { return Find<QPushButton>("ButStop"); }
    TFlashState State() { return Program->Assembly()->Run().State(); }
    bool PortOpen() { return Program->Assembly()->DataMod().Comm.Connected(); }

    // The panel's colour where its caption does not reach, as it is drawn.
    QColor Seen(const char* Panel) {
        return Find<QLabel>(Panel)->grab().toImage().pixelColor(6, 4);
    }

    // Step 1 to step 3: Next, the simulator's port typed into the drop-down, Next.
    void ToIdentification() {
        // Polled, since the run reaches its first state only once events are processed. The states
        // after the clicks below are compared at once: the click itself must bring them about.
        QTRY_COMPARE(State(), ssDipSwitch);
        QCOMPARE(Seen("PanelDipSwitch"), kLime);
        QVERIFY(!Stop()->isEnabled());
        QTest::mouseClick(Next(), Qt::LeftButton);
        QCOMPARE(State(), ssPortSelect);
        QCOMPARE(Seen("PanelRS232"), kLime);
        auto* Combo = Find<QComboBox>("ComboBox1");
        QVERIFY(Combo->isEnabled());
        // With the old text selected, the typed port name replaces it instead of being added to
        // it.
        Combo->lineEdit()->selectAll();
        QTest::keyClicks(Combo->lineEdit(), Port);
        QTest::mouseClick(Next(), Qt::LeftButton);
        // The second Next must open the port before the click returns, and the drop-down is then
        // locked so that the port cannot be changed under a run.
        QVERIFY(PortOpen());
        QVERIFY(!Combo->isEnabled());
        QCOMPARE(Seen("PanelFndZOV"), kLime);
    }

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<test::TChildProcess> Sim;
    QString Port;
    // StartProgram passes the address of this object to the program, which asks it during the
    // whole run, so it has to outlive Program.
    test::TScriptedDialogs Dialogs;
    std::unique_ptr<TWizardProgram> Program;

  private slots:
    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        // Assigned in place, so the address stays the same while questions, messages and answers
        // of the test before are forgotten. With no answer in the script a question counts as
        // answered No, which several tests rely on.
        Dialogs = {};
    }
    void cleanup() {
        // The order matters: the program goes first, while the simulator still holds the other end
        // of the port, and the folder last, because the simulator has its files there. Resetting
        // an empty pointer does nothing, so tests without a simulator need no special case.
        Program.reset();
        Sim.reset();
        Dir.reset();
    }

    void WholeRunProgramsTheDevice() {
        StartSim({});
        StartProgram(&Dialogs);
        ToIdentification();
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>("PanelKoniecProg")->text() ==
                                     QStringLiteral("ZOV 100 zostało prawidłowo zaprogramowane!"),
                                 60000);
        QCOMPARE(Seen("PanelKoniecProg"), kLime);
        const QColor Neutral = Seen("PanelProg");
        QVERIFY(Neutral != kLime && Neutral != kRed);
        for (const char* Panel :
             {"PanelDipSwitch", "PanelRS232", "PanelFndZOV", "PanelClrMemory"}) {
            QCOMPARE(Seen(Panel), Neutral);
        }
        QVERIFY(Next()->isEnabled());
        QVERIFY(!Stop()->isEnabled());
        auto* Bar = Find<QProgressBar>("Bar");
        QVERIFY(WaitBlocking([&] { return Bar->isVisible(); }));
        QCOMPARE(Bar->value(), Bar->maximum());
        QCOMPARE(static_cast<std::size_t>(Bar->maximum()), Form().Image().Records.size());
        QVERIFY(Dialogs.Questions.empty());  // the device has the image's version
        QVERIFY(Dialogs.Messages.empty());
        // Next starts afresh.
        QTest::mouseClick(Next(), Qt::LeftButton);
        QTRY_COMPARE(Find<QLabel>("PanelKoniecProg")->text(),
                     QStringLiteral("Zakończnie programowania"));
        QVERIFY(WaitBlocking([&] { return !Bar->isVisible(); }));
        QCOMPARE(Seen("PanelDipSwitch"), kLime);
        StopSim();
        const THexImage Expected = test::DemoImageData();
        QVERIFY(ReadIntelHex(test::ReadFile(Path("memory.hex"))) == Expected);
    }

    void StopAsksAndNoLeavesTheRunGoing() {
        // Without an answer from the loader the run stays in ssLoaderProbe, which gives the test
        // time to press Stop twice in the same state.
        StartSim({"--no-loader-answer"});
        StartProgram(&Dialogs);
        ToIdentification();
        QTRY_COMPARE(State(), ssLoaderProbe);
        QTRY_VERIFY(!Next()->isEnabled());
        QTest::mouseClick(Stop(), Qt::LeftButton);
        // No answer is scripted yet, so this question gets No, and the state and the open port
        // below must be as they were before the click.
        QCOMPARE(Dialogs.Questions.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(Dialogs.Questions[0]),
                 QStringLiteral("Czy napewno przerwać proces programowania ?\nPrzerwanie "
                                "programowania spowoduje, że urządzenie nie będzie działać !"));
        QCOMPARE(State(), ssLoaderProbe);
        QVERIFY(PortOpen());
        // One Yes for the next question.
        Dialogs.Answers = {true};
        QTest::mouseClick(Stop(), Qt::LeftButton);
        // Checked without waiting: a confirmed Stop closes the port before the click returns. The
        // way back to the first step needs the event loop, so the lines after it poll.
        QVERIFY(!PortOpen());
        QTRY_COMPARE(State(), ssDipSwitch);
        QTRY_VERIFY(Next()->isEnabled());
        QCOMPARE(Seen("PanelDipSwitch"), kLime);
        QCOMPARE(Seen("PanelFndZOV"), Seen("PanelProg"));
        StopSim();
    }

    void VersionQuestionAnsweredNoRestartsWithThePortOpen() {
        // The device reports 2.10 and the image is 2.05, so the image is not newer and the program
        // has to ask before it overwrites the device.
        StartSim({"--version", "2.10"});
        StartProgram(&Dialogs);
        ToIdentification();
        QTRY_COMPARE(Dialogs.Questions.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(Dialogs.Questions[0]),
                 QStringLiteral("Ładowana wersja programu (2.05 PL) nie jest nowszą wersją "
                                "programu dla tego urządzenia (2.10)!\nCzy przeprowadzić "
                                "programowanie ?"));
        QTRY_COMPARE(State(), ssDipSwitch);
        QCOMPARE(Seen("PanelFndZOV"), Seen("PanelProg"));
        QCOMPARE(Seen("PanelDipSwitch"), kLime);
        // Unlike a wrong device or a confirmed Stop, a No to the version question goes back to
        // step 1 and leaves the port open.
        QVERIFY(PortOpen());
        StopSim();
    }

    // 1.05: the version's two digits after the point, the first of them a zero.
    void WrongDeviceClosesThePortAndSaysSo() {
        StartSim({"--version", "1.05"});
        StartProgram(&Dialogs);
        ToIdentification();
        QTRY_COMPARE(Dialogs.Messages.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(Dialogs.Messages[0]),
                 QStringLiteral("Połączono z urządzeniem ZOV-100 v1.05.\nTen program nie jest "
                                "przeznaczony do tego urządzenia!"));
        QVERIFY(!PortOpen());
        QTRY_COMPARE(State(), ssDipSwitch);
        QVERIFY(Dialogs.Questions.empty());
        StopSim();
    }

    void SilentDeviceFailsIdentificationInRed() {
        StartSim({"--silent"});
        StartProgram(&Dialogs);
        ToIdentification();
        // The run has to give up on a silent device by its own time limits first, so this wait is
        // longer than the default 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(State(), ssFailedShown, 10000);
        QCOMPARE(Dialogs.Messages, std::vector<std::string>{"Nie wykryto urządzenia"});
        QCOMPARE(Seen("PanelFndZOV"), kRed);
        QVERIFY(!PortOpen());
        // Stop without a question paints every panel afresh.
        QTest::mouseClick(Stop(), Qt::LeftButton);
        QVERIFY(Dialogs.Questions.empty());
        QTRY_COMPARE(State(), ssDipSwitch);
        // The state may change before the panels are repainted, so the colour is polled on its
        // own.
        QTRY_COMPARE(Seen("PanelFndZOV"), Seen("PanelProg"));
        StopSim();
    }

    void QuestionBoxIsCaptionedWithNoTheDefault() {
        TQtDialogs Boxes;
        QString Caption;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        int Buttons = 0;
        QStringList Labels;
        // Queued before Ask is called, because Ask blocks until the box is closed: the lambda runs
        // inside the box's own loop. It copies what it needs while the box exists, and the copies
        // are compared after Ask has returned.
        QTimer::singleShot(0, [&] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(Box);
            Caption = Box->windowTitle();
            Icon = Box->icon();
            Buttons = static_cast<int>(Box->standardButtons());
            Labels = {Box->button(QMessageBox::Yes)->text(), Box->button(QMessageBox::No)->text()};
            QTest::keyClick(Box, Qt::Key_Return);  // the default button
        });
        // Return presses the default button, so the false result shows that No is the default.
        QVERIFY(!Boxes.Ask("Czy przeprowadzić programowanie ?"));
        QCOMPARE(Caption, QStringLiteral("Uwaga!"));
        QCOMPARE(Icon, QMessageBox::Information);
        QCOMPARE(Buttons, static_cast<int>(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(Labels, (QStringList{QStringLiteral("Tak"), QStringLiteral("Nie")}));

        // The same for a plain message: it has an Ok button only and no icon, where the question
        // carries the information icon.
        QTimer::singleShot(0, [&] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(Box);
            Icon = Box->icon();
            Buttons = static_cast<int>(Box->standardButtons());
            QTest::keyClick(Box, Qt::Key_Return);
        });
        Boxes.Message("Wybierz numer portu COM");
        QCOMPARE(Icon, QMessageBox::NoIcon);
        QCOMPARE(Buttons, static_cast<int>(QMessageBox::Ok));
    }

    // The title shows the image's version with a dot after its first digit: "205 PL" becomes "2.05
    // PL".
    void TitleCarriesTheImageVersionAfterTwoBlanks() {
        StartProgram(&Dialogs);
        // The embedded image's Version is "205 PL".
        QCOMPARE(Form().windowTitle(), QStringLiteral("Program urządzenia ZOV-100  2.05 PL"));
        // Before the port step the drop-down holds only a placeholder and is locked, and the bar
        // stays hidden until records are sent.
        QCOMPARE(Find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("---"));
        QVERIFY(!Find<QComboBox>("ComboBox1")->isEnabled());
        QVERIFY(!Find<QProgressBar>("Bar")->isVisible());
    }

    void ImageNamedByPIsLoadedAndAWrongKindEndsTheProgram() {
        // Makes a container from the demo image with the given kind code. It is true only for exit
        // code 0; a tool that has not ended after 10 s gives an empty result, which is not equal
        // to 0.
        const auto Pack = [this](const char* Kind, const char* Name) {
            test::TChildProcess Zovimg({ZOVIMG_PATH, "pack", DEMO_HEX_PATH, "--version", "310 AB",
                                        "--kind", Kind, "-o", Path(Name)});
            return Zovimg.Wait(10s) == std::optional<int>(0);
        };
        QVERIFY(Pack("00", "good.zov"));
        QVERIFY(Pack("01", "kind01.zov"));
        {
            // A lower-case prefix works; the missing file after it is dropped.
            TWizardProgram FromFile({"p=" + Path("good.zov"), "P=" + Path("missing.zov"), "C=5"},
                                    &Dialogs);
            QVERIFY(!FromFile.ExitCode().has_value());
            QCOMPARE(FromFile.Form1().windowTitle(),
                     QStringLiteral("Program urządzenia ZOV-100  3.10 AB"));
            // The path is still that of the first file, so neither the missing file nor the C
            // argument has replaced it.
            QCOMPARE(FromFile.Form1().HeaderInfo().FilePath, Path("good.zov"));
        }
        TWizardProgram WrongKind({"P=" + Path("kind01.zov")}, &Dialogs);
        // The constructor itself settles the exit code, so no event loop has to run to see the
        // refusal.
        QCOMPARE(WrongKind.ExitCode(), std::optional<int>(3));
        QVERIFY(WrongKind.Assembly() == nullptr);  // no run was wired
        QVERIFY(Dialogs.Messages.empty());
    }

    // /proc/self/mem is a regular file that refuses every read at its start: unreadable
    // even for root, who may read any file that only lacks permissions.
    void AnUnreadableImageIsReportedInPolishAndNoButtonStaysLive() {
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        TWizardProgram unreadable({"P=/proc/self/mem"}, &Dialogs);
        // EIO is 5.
        QCOMPARE(shown, QStringLiteral("Nie można odczytać pliku z programem urządzenia:\n"
                                       "/proc/self/mem\nBłąd odczytu (kod systemu 5)."));
        // The window stays, without a run.
        QVERIFY(!unreadable.ExitCode().has_value());
        QVERIFY(unreadable.Assembly() == nullptr);
        for (const char* name : {"ButDalej", "ButStop", "Button1", "ButInfo"}) {
            auto* button = unreadable.Form1().findChild<QPushButton*>(QString::fromUtf8(name));
            QVERIFY2(!button->isEnabled(), name);
        }
        QVERIFY(
            !unreadable.Form1().findChild<QComboBox*>(QStringLiteral("ComboBox1"))->isEnabled());
    }

    // Enter presses the button that has the focus, as Space does.
    void EnterPressesTheFocusedButton() {
        StartProgram(&Dialogs);
        QTRY_COMPARE(State(), ssDipSwitch);
        Next()->setFocus();
        QTest::keyClick(Next(), Qt::Key_Return);
        QCOMPARE(State(), ssPortSelect);
        auto* info = Find<QPushButton>("ButInfo");
        info->setFocus();
        QTest::keyClick(info, Qt::Key_Enter);  // the keypad's Enter
        QVERIFY(Form().About() != nullptr);
    }

    // The box is 70 px wide: the list opens as wide as its longest name, and the whole
    // name is the box's tooltip.
    void ThePortBoxShowsTheWholeName() {
        StartProgram(&Dialogs);
        const std::string longName =
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0";
        Program->Assembly()->Driver().SetPortLister([&](std::vector<std::string>& List) {
            List = {"/dev/ttyS0", longName, "/dev/ttyUSB2", "/dev/ttyUSB10"};
            return std::vector<std::string>{};
        });
        auto* combo = Find<QComboBox>("ComboBox1");
        const QRect place = combo->geometry();
        QTRY_COMPARE(State(), ssDipSwitch);
        QTest::mouseClick(Next(), Qt::LeftButton);  // fills the list
        QCOMPARE(combo->geometry(), place);
        // In the port list's order, not re-sorted as text (ttyUSB2 before ttyUSB10).
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->itemText(3), QStringLiteral("/dev/ttyUSB10"));
        QVERIFY(combo->view()->minimumWidth() >
                combo->view()->fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
        combo->showPopup();
        QVERIFY(combo->view()->width() >= combo->view()->minimumWidth());
        combo->hidePopup();
        combo->setCurrentIndex(1);
        QCOMPARE(combo->toolTip(), QString::fromStdString(longName));
        QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), QString::fromStdString(longName));
    }

    // Enter after the typed name is Next; the run goes on to identification.
    void EnterInThePortBoxPressesNext() {
        StartSim({});
        StartProgram(&Dialogs);
        QTRY_COMPARE(State(), ssDipSwitch);
        QTest::mouseClick(Next(), Qt::LeftButton);
        QCOMPARE(State(), ssPortSelect);
        auto* combo = Find<QComboBox>("ComboBox1");
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), Port);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QVERIFY(PortOpen());
        QVERIFY(!combo->isEnabled());
        QCOMPARE(combo->findText(Port), -1);  // Enter added no item to the list
    }

    // Every FTDI adapter's by-id name ends in "-if00-port0": once typed, the 70 px box
    // shows the serial number before it.
    void ATypedByIdNameShowsItsSerialNumber() {
        StartProgram(&Dialogs);
        QTRY_COMPARE(State(), ssDipSwitch);
        QTest::mouseClick(Next(), Qt::LeftButton);
        auto* combo = Find<QComboBox>("ComboBox1");
        const QString name =
            QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0");
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), name);
        Next()->setFocus();  // leaving the box ends the typing
        QTRY_COMPARE(combo->lineEdit()->cursorPosition(), name.indexOf("-if00"));
        if (const QByteArray shots = qgetenv("ZOV_WIZARD_SHOTS"); !shots.isEmpty()) {
            Form().grab().save(QString::fromUtf8(shots) + "/by-id.png");
        }
    }

    void InfoTwiceGivesOneAboutWindow() {
        StartProgram(&Dialogs);
        auto* Info = Find<QPushButton>("ButInfo");
        QTest::mouseClick(Info, Qt::LeftButton);
        QTest::mouseClick(Info, Qt::LeftButton);
        int Count = 0;
        for (QWidget* Window : QApplication::topLevelWidgets()) {
            // Only visible windows count, so an about window that is closed but not yet deleted
            // would not be taken for a second one.
            Count += qobject_cast<TFAbout*>(Window) != nullptr && Window->isVisible() ? 1 : 0;
        }
        QCOMPARE(Count, 1);
        // A QPointer turns null when its object is deleted, so the wait below proves that closing
        // also destroys the window. It polls because the deletion may need the event loop. The
        // last click then has to build a new window.
        QPointer<TFAbout> About = Form().About();
        About->close();
        QTRY_VERIFY(About.isNull());
        QTest::mouseClick(Info, Qt::LeftButton);
        QVERIFY(Form().About() != nullptr);
    }

    void LogButtonShowsTheLogWindow() {
        StartProgram(&Dialogs);
        QVERIFY(!Program->Form2()->isVisible());
        QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
        QTRY_VERIFY(Program->Form2()->isVisible());
    }

    // As the program ends: the window closes, the event loop returns, Shutdown runs.
    // The exit tests come last: once the application's loop has ended, a dialog's own
    // loop returns at once until the next QApplication::exec().
    void ClosingDuringTheRecordsEndsAtOnceWithThePortClosed() {
        StartSim({"--reply-delay", "20"});
        const std::set<QString> ThreadsBefore = UnnamedThreads();
        StartProgram(&Dialogs);
        ToIdentification();
        QTRY_VERIFY_WITH_TIMEOUT(Program->Assembly()->Run().FRecordIndex.load() >= 2, 30000);
        QCOMPARE(State(), ssWriteRecord);
        // The run's own threads: at least the worker and the port's event thread.
        std::set<QString> RunThreads;
        for (const QString& Task : UnnamedThreads()) {
            if (ThreadsBefore.count(Task) == 0) {
                RunThreads.insert(Task);
            }
        }
        QVERIFY2(RunThreads.size() >= 2, QByteArray::number(int(RunThreads.size())));
        auto* Bar = Find<QProgressBar>("Bar");
        QVERIFY(WaitBlocking([&] { return Bar->isVisible() && Bar->value() >= 2; }));
        std::int32_t SendsAtClose = -1;
        QTimer::singleShot(0, &Form(), [this, &SendsAtClose] {
            SendsAtClose = Program->Assembly()->RecordSends();
            Form().close();
        });
        QTimer Watchdog;
        Watchdog.setSingleShot(true);
        connect(&Watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        Watchdog.start(10000);
        QElapsedTimer Took;
        Took.start();
        QCOMPARE(QApplication::exec(), 0);
        Program->Shutdown();
        // At once: no record goes out after the close but the one a turn in progress sends,
        // and no reply limit of the run (20 s) is waited out.
        const std::int32_t SendsAfter = Program->Assembly()->RecordSends();
        QVERIFY2(SendsAtClose >= 2 && SendsAfter - SendsAtClose <= 1,
                 QStringLiteral("%1 sends at the close, %2 after the shutdown")
                     .arg(SendsAtClose)
                     .arg(SendsAfter)
                     .toUtf8());
        QVERIFY2(Took.elapsed() < 15000, QByteArray::number(Took.elapsed()));
        QVERIFY(!PortOpen());
        Program.reset();
        StopSim();
        // No thread of the run is left: the worker and the port's event thread are gone.
        QTRY_VERIFY2(Running(RunThreads).isEmpty(), Running(RunThreads).join(' ').toUtf8());
        QVERIFY(ReadIntelHex(test::ReadFile(Path("memory.hex"))) != test::DemoImageData());
    }

    // The real message box is open (the version question) when the window is closed.
    // Last: it runs the program's own event loop, as the exit test above.
    void ClosingWithAQuestionOpenEndsCleanly() {
        StartSim({"--version", "2.10"});
        // No scripted dialogs here, so the version question opens a real message box with a loop
        // of its own.
        StartProgram();
        // Inside the loop from the start: the box's own loop must be able to run.
        QTimer::singleShot(0, &Form(), [this] { ToIdentification(); });
        QTimer LookForBox;
        bool BoxSeen = false;
        connect(&LookForBox, &QTimer::timeout, [&] {
            if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                BoxSeen = true;
                // Stopped before the window is closed, so that later ticks do not close it a
                // second time.
                LookForBox.stop();
                Form().close();
            }
        });
        LookForBox.start(20);
        QTimer Watchdog;
        Watchdog.setSingleShot(true);
        connect(&Watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        Watchdog.start(20000);
        QCOMPARE(QApplication::exec(), 0);
        // Without this the test would also pass if the loop had ended before the question came up.
        QVERIFY(BoxSeen);
        Program->Shutdown();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!PortOpen());
        StopSim();
    }
};

}  // namespace zov

QTEST_MAIN(zov::WizardTest)
#include "wizard_test.moc"
