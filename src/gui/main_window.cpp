#include "gui/main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>

#include "app/startup_args.h"
#include "app/version_text.h"
#include "app/wizard_texts.h"
#include "gui/about_window.h"
#include "gui/log_window.h"
#include "image/default_image.h"
#include "protocol/datamod.h"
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
    Timer1->setInterval(300);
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
    FirmWare = std::make_unique<TFirmWare>(FMessages, DefaultImage());
    FImagePath = ReadStartupArgs(Arguments, ImageFileExists).ImagePath;
    FStartup = LoadStartupImage(*FirmWare, FImagePath);
    if (FStartup.Verdict == TStartupVerdict::ReadError) {
        FMessages.ShowMessage(FStartup.ErrorText);
        return;
    }
    if (FStartup.Verdict == TStartupVerdict::LoadRefused) {
        return;
    }
    FHeaderInfo = FStartup.Header;
    FImageVersionText = FStartup.VersionText;
    setWindowTitle(Text(FStartup.Title));
}

TRunImage TForm1::Image() const {
    return {FirmWare->RecordList(), FHeaderInfo.Version, FImageVersionText};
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
    FAbout = new TFAbout(FHeaderInfo, this);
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
    try {
        if (FDriver) {
            FDriver->Tick();
        }
    } catch (...) {
        // A failure in the timer's handling is dropped; the timer runs on.
    }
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

void TForm1::SetPortList(const std::vector<std::string>& Names, const std::string& Shown) {
    QComboBox* Box = FUi->ComboBox1;
    const QString Before = Box->currentText();
    // A refill is no pick: no port may be tried because of it.
    const QSignalBlocker Quiet(Box);
    Box->clear();
    QStringList Items;
    for (const auto& Name : Names) {
        Items << Text(Name);
    }
    Box->addItems(Items);
    Box->setCurrentIndex(-1);
    Box->setEditText(Shown.empty() ? Before : Text(Shown));
}

void TForm1::SetBarRange(std::int32_t Maximum) {
    FBarMaximum = Maximum;
    // A range of 0 to 0 would show Qt's busy animation; an image without records
    // shows an empty bar instead.
    FUi->Bar->setRange(0, std::max(Maximum, 1));
    FUi->Bar->setValue(0);
}

void TForm1::ShowBar(std::int32_t Position) {
    if (Position < 0) {
        FUi->Bar->hide();
        return;
    }
    FUi->Bar->setValue(std::min(Position, std::max(FBarMaximum, 1)));
    FUi->Bar->show();
}

}  // namespace zov
