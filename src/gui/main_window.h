// Form1: the six-step wizard. The layout is main_window.ui; this class wires the widgets
// to the run driver, which holds what the buttons, the timer and the idle hook decide.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/flash_run.h"
#include "app/run_driver.h"
#include "app/startup.h"
#include "app/wizard_view.h"
#include "app/wizard_widgets.h"
#include "app/worker.h"
#include "gui/about_window.h"
#include "gui/log_window.h"
#include "handover/ui_thread.h"
#include "image/firmware.h"

class QLabel;

namespace Ui {
class TForm1;
}

namespace zov {

class TDataMod;

class TForm1 final : public QWidget, private TWizardWidgets {
    Q_OBJECT
  public:
    // Runs FormCreate up to the window title: captions, the command line, the image.
    TForm1(TUiThread& Ui, TDialogs& Dialogs, TImageMessages& Messages,
           const std::vector<std::string>& Arguments, QWidget* Parent = nullptr);
    ~TForm1() override;

    // Accepted: a run can start. ReadError: the error was shown and the window stays
    // without a run. Otherwise the program is to end at once.
    TStartupVerdict StartupVerdict() const { return FStartup.Verdict; }
    const TRecordList& Records() const;
    TFlashRun& Run() { return *FRun; }
    // Once StartRun has wired it; none for an image that could not be read.
    TRunDriver* Driver() { return FDriver.get(); }
    const THeaderInfo& HeaderInfo() const { return FHeaderInfo; }

    // The rest of FormCreate once the data module and the log window exist: the worker
    // starts and the port list is filled. Accepted images only.
    void StartRun(TDataMod& DataMod, TForm2& Form2, TClock& Clock);
    // Before the windows and the data module go: the timer stops and the worker is
    // stopped and waited for while its hand-overs are still served.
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
    TUiThread& FUiThread;
    TDialogs& FDialogs;
    TImageMessages& FMessages;
    QTimer* Timer1;

    std::unique_ptr<TFirmWare> FirmWare;
    TStartupImage FStartup;
    std::string FImagePath;
    THeaderInfo FHeaderInfo;
    std::string FImageVersionText;
    std::unique_ptr<TFlashRun> FRun;
    TWizardView FView{*this};
    std::unique_ptr<TRunDriver> FDriver;
    std::unique_ptr<TMyThr> FWorker;
    TForm2* FForm2 = nullptr;
    QPointer<TFAbout> FAbout;
    std::int32_t FBarMaximum = 0;
    QMetaObject::Connection FIdleHook;
};

}  // namespace zov
