// What the wizard's user and its 300 ms timer do for a run: the window wires its
// buttons, drop-down, timer and idle hook here; zovflash presses Next and answers the
// questions through TDialogs, without widgets.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/flash_run.h"
#include "app/run_outcome.h"
#include "app/wizard_widgets.h"
#include "serial/comm64.h"

namespace zov {

class TRunDriver {
  public:
    // Without Widgets nothing is shown but the dialogs.
    TRunDriver(TFlashRun& Run, TComm64& Comm, TDialogs& Dialogs, std::string ImageVersionText,
               TWizardWidgets* Widgets = nullptr);

    // Next in any state; PortText is the drop-down's text as shown (picked or typed).
    void Next(const std::string& PortText);
    // Next in ssDipSwitch.
    bool NextToPortSelect();
    // Next in ssPortSelect: opens Port, raises DTR and RTS and starts identification.
    bool NextOpenPort(const std::string& Port);
    // One timer tick: shows what the state calls for; an outcome once the run ended.
    std::optional<TRunOutcome> Tick();
    // The Stop button: asks first while the device is being handled; false for No.
    bool StopClick();
    // Stop without a question: closes the port and restarts.
    void Stop();

    // The refreshed port list; the last picked or typed name stays in the edit field.
    // Entries of the system's map that cannot be read are shown in a message by the next
    // tick (so over the window, not before it), each once while the program runs: a
    // driver's odd entry is no news at every Next. The readable ports are listed.
    void FillPortList();
    // Where FillPortList takes the ports from (ListSerialPorts unless set).
    using TPortLister = std::function<std::vector<std::string>(std::vector<std::string>&)>;
    void SetPortLister(TPortLister Lister) { FListPorts = std::move(Lister); }
    // A list item picked in the drop-down: remembered, and the port tried (opened and
    // closed again at once).
    void PortPicked(const std::string& Name);
    // A name typed into the drop-down: remembered only. Opening a port on every
    // keystroke would try half-typed names; Next opens what is typed.
    void PortTyped(const std::string& Name);
    const std::string& PortName() const { return FPortName; }
    // The event loop is about to wait: the bar shows the record being written.
    void AppIdle();

    std::optional<TStepPanel> ActivePanel() const { return FActivePanel; }

  private:
    std::optional<TRunOutcome> AskToGoOn(const std::string& Question);

    TFlashRun& FRun;
    TComm64& FComm;
    TDialogs& FDialogs;
    std::string FImageVersionText;
    TNoWidgets FNoWidgets;
    TWizardWidgets& FWidgets;
    std::optional<TStepPanel> FActivePanel;
    std::string FPortName;
    TPortLister FListPorts;
    std::set<std::string> FReportedPortProblems;
    std::vector<std::string> FNewPortProblems;  // for the next tick to show
};

// The wizard's timer: how often it ticks, and one tick of the window's driver (none
// before the run is attached or after shutdown), whose failure is dropped so that the
// timer runs on.
inline constexpr std::chrono::milliseconds kWizardTimerPeriod{300};
void WizardTimerTick(TRunDriver* Driver);

}  // namespace zov
