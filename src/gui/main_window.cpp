#include "gui/main_window.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include "app/port_details_text.h"
#include "app/version_text.h"
#include "app/wizard_texts.h"
#include "app/wizard_view.h"
#include "gui/about_window.h"
#include "gui/log_window.h"
#include "protocol/datamod.h"
#include "resources/default_image.h"
#include "ui_main_window.h"

namespace zov {

namespace {

QString Text(const std::string& Utf8) {
    return QString::fromStdString(Utf8);
}

QColor ColourOf(TPanelColour Colour) {
    switch (Colour) {
        case TPanelColour::Lit:
            return QColor(0, 255, 0);
        case TPanelColour::Failed:
            return QColor(255, 0, 0);
        case TPanelColour::Neutral:
            break;
    }
    return QApplication::palette().color(QPalette::Button);
}

}  // namespace

TForm1::TForm1(TImageMessages& Messages, const std::vector<std::string>& Arguments, QWidget* Parent)
    : QWidget(Parent),
      FUi(std::make_unique<Ui::TForm1>()),
      FMessages(Messages),
      Timer1(new QTimer(this)) {
    FUi->setupUi(this);
    FUi->Bar->hide();
    for (TStepPanel Which : {TStepPanel::DipSwitch, TStepPanel::RS232, TStepPanel::FndZOV,
                             TStepPanel::ClrMemory, TStepPanel::Prog, TStepPanel::KoniecProg}) {
        PaintPanel(Which, TPanelColour::Neutral);
    }
    connect(FUi->ButDalej, &QPushButton::clicked, this, &TForm1::ButDalejClick);
    connect(FUi->ButStop, &QPushButton::clicked, this, &TForm1::ButStopClick);
    connect(FUi->ButInfo, &QPushButton::clicked, this, &TForm1::ButInfoClick);
    connect(FUi->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // A picked item is the change; typing only changes the remembered name.
    connect(FUi->ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
    connect(FUi->ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& Typed) {
        if (FDriver) {
            FDriver->PortTyped(Typed.toStdString());
        }
    });
    // The whole name, whatever part of it the 70 px box shows.
    connect(FUi->ComboBox1, &QComboBox::currentTextChanged, FUi->ComboBox1, &QComboBox::setToolTip);
    // Enter after the name goes on, as if Next were pressed.
    connect(FUi->ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (FUi->ButDalej->isEnabled()) {
            FUi->ButDalej->click();
        }
    });
    // Once typed, the box shows the part of the name that tells the port from others.
    connect(FUi->ComboBox1->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QLineEdit* edit = FUi->ComboBox1->lineEdit();
        const std::string name = edit->text().toStdString();
        edit->setCursorPosition(
            QString::fromStdString(name.substr(0, DistinguishingEnd(name))).size());
    });
    // Enter presses the focused button, as Space does (and as on Windows).
    for (QPushButton* Button : {FUi->ButDalej, FUi->ButStop, FUi->ButInfo, FUi->Button1}) {
        Button->setAutoDefault(true);
    }
    Timer1->setInterval(kWizardTimerPeriod);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    FormCreate(Arguments);
    Timer1->start();
}

TForm1::~TForm1() {
    Shutdown();
}

void TForm1::FormCreate(const std::vector<std::string>& Arguments) {
    // Refreshed when the event loop is about to wait: no timer keeps a core busy.
    FIdleHook = connect(QAbstractEventDispatcher::instance(),
                        &QAbstractEventDispatcher::aboutToBlock, this, &TForm1::AppIdle);
    SetCaptions();
    FUi->ComboBox1->setEditText(QString::fromUtf8(kNoPortText));
    FStartup = std::make_unique<TWizardStartup>(FMessages, DefaultImage(), Arguments);
    if (FStartup->Verdict() == TStartupVerdict::ReadError) {
        // No run can start: the window says so by its buttons.
        ShowNoRun(*this);
        return;
    }
    if (!FStartup->Title().empty()) {
        setWindowTitle(Text(FStartup->Title()));
    }
}

TRunImage TForm1::Image() const {
    return FStartup->Image();
}

void TForm1::AttachRun(TRunDriver& Driver, TForm2& Form2) {
    FDriver = &Driver;
    FForm2 = &Form2;
    FillPortList();
}

void TForm1::Shutdown() {
    Timer1->stop();
    disconnect(FIdleHook);
    // Clicks served while the worker is waited for reach no driver.
    FDriver = nullptr;
}

void TForm1::closeEvent(QCloseEvent* Event) {
    // The main window: closing it ends the program even with the log window shown.
    Event->accept();
    QCoreApplication::quit();
}

void TForm1::SetCaptions() {
    setWindowTitle(QString::fromUtf8(kTitleBase));
    for (int Step = 0; Step < 6; ++Step) {
        Panel(static_cast<TStepPanel>(Step))->setText(QString::fromUtf8(kStepTexts[Step]));
    }
    FUi->ButDalej->setText(QString::fromUtf8(kNextCaption));
    FUi->ButInfo->setText(QString::fromUtf8(kInfoCaption));
    FUi->Button1->setText(QString::fromUtf8(kLogCaption));
    FUi->ButStop->setText(QString::fromUtf8(kStopCaption));
}

void TForm1::FillPortList() {
    if (FDriver) {
        FDriver->FillPortList();
    }
}

void TForm1::ButDalejClick() {
    if (FDriver) {
        FDriver->Next(FUi->ComboBox1->currentText().toStdString());
    }
}

void TForm1::ButStopClick() {
    if (FDriver) {
        FDriver->StopClick();
    }
}

void TForm1::ButInfoClick() {
    if (FAbout) {
        return;
    }
    FAbout = new TFAbout(HeaderInfo(), this);
    FAbout->show();
}

void TForm1::Button1Click() {
    if (!FForm2) {
        return;
    }
    FForm2->show();
    FForm2->raise();
    FForm2->activateWindow();
}

void TForm1::ComboBox1Change(int Index) {
    if (FDriver && Index >= 0) {
        FDriver->PortPicked(FUi->ComboBox1->itemText(Index).toStdString());
    }
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    WizardTimerTick(FDriver);
    Timer1->start();
}

void TForm1::AppIdle() {
    if (FDriver) {
        FDriver->AppIdle();
    }
}

QLabel* TForm1::Panel(TStepPanel Which) const {
    const std::array<QLabel*, 6> Panels = {FUi->PanelDipSwitch, FUi->PanelRS232,
                                           FUi->PanelFndZOV,    FUi->PanelClrMemory,
                                           FUi->PanelProg,      FUi->PanelKoniecProg};
    return Panels[static_cast<std::size_t>(Which)];
}

void TForm1::PaintPanel(TStepPanel Which, TPanelColour Colour) {
    QLabel* Target = Panel(Which);
    QPalette Colours = Target->palette();
    Colours.setColor(QPalette::Window, ColourOf(Colour));
    Target->setPalette(Colours);
}

void TForm1::SetPanelText(TStepPanel Which, const std::string& Caption) {
    Panel(Which)->setText(Text(Caption));
}

void TForm1::EnableNext(bool On) {
    FUi->ButDalej->setEnabled(On);
}

void TForm1::EnableStop(bool On) {
    FUi->ButStop->setEnabled(On);
}

void TForm1::EnablePortChoice(bool On) {
    FUi->ComboBox1->setEnabled(On);
}

void TForm1::EnableLogAndInfo(bool On) {
    FUi->Button1->setEnabled(On);
    FUi->ButInfo->setEnabled(On);
}

void TForm1::SetPortList(const std::vector<std::string>& Names, const std::string& Shown) {
    QComboBox* box = FUi->ComboBox1;
    const QString before = box->currentText();
    // A refill is no pick: no port may be tried because of it.
    const QSignalBlocker quiet(box);
    box->clear();
    // In the list's order (COM2 before COM10), which the port list decides.
    int widest = 0;
    for (const auto& name : Names) {
        const QString item = Text(name);
        box->addItem(item);
        // The box is 70 px wide: a long name is read whole in its tooltip and the list.
        box->setItemData(box->count() - 1, item, Qt::ToolTipRole);
        widest = std::max(widest, box->view()->fontMetrics().horizontalAdvance(item));
    }
    // The open list grows to its longest entry; the box keeps its place and size.
    const int frame = 2 * box->view()->frameWidth() +
                      4 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                      box->view()->verticalScrollBar()->sizeHint().width();
    box->view()->setMinimumWidth(std::max(box->width(), widest + frame));
    box->setCurrentIndex(-1);
    box->setEditText(Shown.empty() ? before : Text(Shown));
    box->setToolTip(box->currentText());
}

void TForm1::SetBarRange(std::int32_t Maximum) {
    FUi->Bar->setRange(0, Maximum);
    FUi->Bar->setValue(0);
}

void TForm1::ShowBar(std::int32_t Position) {
    if (Position < 0) {
        FUi->Bar->hide();
        return;
    }
    FUi->Bar->setValue(Position);
    FUi->Bar->show();
}

}  // namespace zov
