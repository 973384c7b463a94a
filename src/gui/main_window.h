// Form1: the six-step wizard. The layout is main_window.ui; this class wires the widgets
// to the run driver, which holds what the buttons, the timer and the idle hook decide.
// The run itself is put together by the program (TRunAssembly), not here.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/run_assembly.h"
#include "app/run_driver.h"
#include "app/wizard_widgets.h"
#include "gui/about_window.h"
#include "gui/log_window.h"
#include "handover/ui_thread.h"
#include "image/firmware.h"
#include "wizard/wizard_startup.h"

class QLabel;

namespace Ui {
class TForm1;
}

namespace zov {

class TForm1 final : public QWidget, private TWizardWidgets {
    Q_OBJECT
  public:
    // Runs FormCreate up to the window title: captions, the command line, the image.
    TForm1(TImageMessages& Messages, const std::vector<std::string>& Arguments,
           QWidget* Parent = nullptr);
    ~TForm1() override;

    // Accepted: a run can start. ReadError: the error was shown and the window stays
    // without a run. Otherwise the program is to end at once.
    const TWizardStartup& Startup() const { return *FStartup; }
    // The accepted image, for the run.
    TRunImage Image() const;
    const THeaderInfo& HeaderInfo() const { return FStartup->HeaderInfo(); }
    // What the run's driver and view paint and enable.
    TWizardWidgets& Widgets() { return *this; }

    // The rest of FormCreate once the run and the log window exist: the buttons, the
    // timer and the idle hook reach the run's driver, and the port list is filled.
    void AttachRun(TRunDriver& Driver, TForm2& Form2);
    // Before the run and the windows go: the timer and the idle hook stop.
    void Shutdown();

    // Handlers, named after their components and events.
    void SetCaptions();
    void FillPortList();
    void ButDalejClick();
    void ButStopClick();
    void ButInfoClick();
    void Button1Click();
    void ComboBox1Change(int Index);
    void Timer1Timer();
    void AppIdle();

    TFAbout* About() const { return FAbout; }

  protected:
    void closeEvent(QCloseEvent* Event) override;

  private:
    void FormCreate(const std::vector<std::string>& Arguments);

    // TWizardWidgets
    void PaintPanel(TStepPanel Panel, TPanelColour Colour) override;
    void SetPanelText(TStepPanel Panel, const std::string& Text) override;
    void EnableNext(bool On) override;
    void EnableStop(bool On) override;
    void EnablePortChoice(bool On) override;
    void EnableLogAndInfo(bool On) override;
    void SetPortList(const std::vector<std::string>& Names, const std::string& Text) override;
    void SetBarRange(std::int32_t Maximum) override;
    void ShowBar(std::int32_t Position) override;

    QLabel* Panel(TStepPanel Which) const;

    std::unique_ptr<Ui::TForm1> FUi;
    TImageMessages& FMessages;
    QTimer* Timer1;

    std::unique_ptr<TWizardStartup> FStartup;
    TRunDriver* FDriver = nullptr;
    TForm2* FForm2 = nullptr;
    QPointer<TFAbout> FAbout;
    QMetaObject::Connection FIdleHook;
};

}  // namespace zov
