// Form1: the six-step wizard, made of the system's own controls. This class lays them out
// and wires them to the run driver, which holds what the buttons, the timer and the idle
// hook decide. The run itself is put together by the program (TRunAssembly), not here.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/run_assembly.h"
#include "app/run_driver.h"
#include "app/wizard_widgets.h"
#include "gui_win32/about_window.h"
#include "gui_win32/log_window.h"
#include "gui_win32/win32_dialogs.h"
#include "gui_win32/window_fonts.h"
#include "image/firmware.h"
#include "wizard/wizard_startup.h"

namespace zov {

class TForm1 final : private TWizardWidgets {
  public:
    // Runs FormCreate up to the window title: captions, the command line, the image.
    TForm1(TWin32Dialogs& Dialogs, const TWindowFonts& Fonts,
           const std::vector<std::string>& Arguments);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return FWindow; }

    // Accepted: a run can start. ReadError: the error was shown and the window stays
    // without a run. Otherwise the program is to end at once.
    const TWizardStartup& Startup() const { return *FStartup; }
    // The accepted image, for the run.
    TRunImage Image() const;
    // What the run's driver and view paint and enable.
    TWizardWidgets& Widgets() { return *this; }

    // The rest of FormCreate once the run and the log window exist: the buttons, the
    // timer and the idle hook reach the run's driver, and the port list is filled.
    void AttachRun(TRunDriver& Driver, TForm2& Form2);
    // Before the run and the windows go: the timer stops, and clicks reach no driver.
    void Shutdown();

    // Shown at its designed size, the focus on Next.
    void Show();
    // A message of the loop, before it is dispatched: the keyboard's moves between the
    // controls, and Enter pressing the focused button. True when it was taken here.
    bool PreTranslate(MSG& Message);
    // The message queue is empty: the loop is about to wait.
    void AppIdle();

    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L);

  private:
    void FormCreate(const std::vector<std::string>& Arguments);
    void CreateControls();
    void Layout(int Width, int Height);
    void SetFonts();
    // A length designed at 96 dpi, at the window's DPI.
    int Px(int Designed) const;
    void SetCaptions();
    void Command(int Control, int Notification);
    void ButDalejClick();
    void ButStopClick();
    void ButInfoClick();
    void Button1Click();
    void ComboBox1Change(int Index);
    void Timer1Timer();
    std::string ComboText() const;
    void FitDropDown(const std::vector<std::wstring>& Items);
    // The focused control, kept while the window is inactive and given back when it is
    // active again; a control that was disabled meanwhile hands it to the next one.
    void KeepFocus();
    void RestoreFocus();
    void Enable(HWND Control, bool On);

    // TWizardWidgets
    void PaintPanel(TStepPanel Panel, TPanelColour Colour) override;
    void SetPanelText(TStepPanel Panel, const std::string& Text) override;
    void EnableNext(bool On) override;
    void EnableStop(bool On) override;
    void EnablePortChoice(bool On) override;
    // The log and about windows' buttons.
    void EnableLogAndInfo(bool On) override;
    void SetPortList(const std::vector<std::string>& Names, const std::string& Text) override;
    void SetBarRange(std::int32_t Maximum) override;
    void ShowBar(std::int32_t Position) override;

    HWND Panel(TStepPanel Which) const { return FSteps[static_cast<std::size_t>(Which)]; }

    TWin32Dialogs& FDialogs;
    const TWindowFonts& FFonts;

    HWND FWindow = nullptr;
    HWND Panel1 = nullptr;
    std::array<HWND, 6> FSteps{};
    HWND ComboBox1 = nullptr;
    HWND FPortTip = nullptr;
    HWND Bar = nullptr;
    HWND Image1 = nullptr;
    HWND PanelDolny = nullptr;
    HWND ButDalej = nullptr;
    HWND ButStop = nullptr;
    HWND Button1 = nullptr;
    HWND ButInfo = nullptr;
    HWND FFocused = nullptr;
    UINT FDpi = 96;
    bool FTimerRunning = false;
    bool FRefilling = false;

    std::unique_ptr<TWizardStartup> FStartup;
    TRunDriver* FDriver = nullptr;
    TForm2* FForm2 = nullptr;
    TFAbout* FAbout = nullptr;
};

}  // namespace zov
