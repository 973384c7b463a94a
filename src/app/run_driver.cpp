/*
 * Turns the user's clicks and the timer's ticks into state changes of the run, and the run's
 * states into panels, questions and messages. Next leads from ssDipSwitch through ssPortSelect to
 * ssIdentify. From there Tick answers the states it finds: it asks, reports or moves on, and
 * returns an outcome when the run has ended. The panel lit last is remembered so that a failure
 * can be painted on it.
 */
#include "app/run_driver.h"

#include "app/progress_bar.h"

#include <vector>

#include "app/wizard_texts.h"
#include "serial/port_list.h"

namespace zov {

namespace {

// From identification to the final command the device is being handled: Stop asks.
bool DeviceBeingHandled(TFlashState State) {
    // Compares by the order of the enumerators, so a state inserted between these two makes Stop
    // ask as well.
    return State >= ssIdentify && State <= ssFinalize;
}

}  // namespace

// FWidgets falls back to the driver's own FNoWidgets, so the other methods call it without a null
// check. FNoWidgets must stay declared before it.
TRunDriver::TRunDriver(TFlashRun& Run, TComm64& Comm, TDialogs& Dialogs,
                       std::string ImageVersionText, TWizardWidgets* Widgets)
    : FRun(Run),
      FComm(Comm),
      FDialogs(Dialogs),
      FImageVersionText(std::move(ImageVersionText)),
      FWidgets(Widgets ? *Widgets : FNoWidgets),
      FListPorts([](std::vector<std::string>& List) { return ListSerialPorts(List); }) {}

void TRunDriver::Next(const std::string& PortText) {
    FRun.ClearAttempts();
    switch (FRun.State()) {
        case ssRestart:
            FWidgets.EnableStop(false);
            break;
        case ssDipSwitch:
            NextToPortSelect();
            break;
        case ssPortSelect:
            NextOpenPort(PortText);
            break;
        case ssDone:
            FRun.SetState(ssRestart);
            break;
        default:
            break;
    }
}

// Returns false outside ssDipSwitch, though the attempts have been cleared by then.
bool TRunDriver::NextToPortSelect() {
    FRun.ClearAttempts();
    if (FRun.State() != ssDipSwitch) {
        return false;
    }
    FillPortList();
    FWidgets.EnableStop(true);
    FWidgets.EnablePortChoice(true);
    FWidgets.PaintPanel(TStepPanel::DipSwitch, TPanelColour::Neutral);
    FWidgets.PaintPanel(TStepPanel::RS232, TPanelColour::Lit);
    FActivePanel = TStepPanel::RS232;
    FWidgets.SetBarRange(BarEnd(FRun.RecordCount()));
    FRun.SetState(ssPortSelect);
    return true;
}

// A refused port leaves the state at ssPortSelect, so the next press of Next can try again or take
// another name. ssIdentify is set last, when the port is open and its lines are raised.
bool TRunDriver::NextOpenPort(const std::string& Port) {
    FRun.ClearAttempts();
    if (FRun.State() != ssPortSelect) {
        return false;
    }
    FComm.DeviceName = Port;
    if (!FComm.Connect()) {
        FDialogs.Message(PortRefusedMessage(Port, FComm.LastError().Text));
        return false;
    }
    FComm.SetDTR(true);
    FComm.SetRTS(true);
    FWidgets.EnablePortChoice(false);
    FWidgets.PaintPanel(TStepPanel::RS232, TPanelColour::Neutral);
    FWidgets.PaintPanel(TStepPanel::FndZOV, TPanelColour::Lit);
    FActivePanel = TStepPanel::FndZOV;
    FRun.SetState(ssIdentify);
    return true;
}

// No value means the run goes on at ssLoaderProbe; a refusal ends it with Declined.
std::optional<TRunOutcome> TRunDriver::AskToGoOn(const std::string& Question) {
    if (FDialogs.Ask(Question)) {
        FRun.SetState(ssLoaderProbe);
        return std::nullopt;
    }
    // The port stays open: the next opening closes it first.
    FWidgets.PaintPanel(TStepPanel::FndZOV, TPanelColour::Neutral);
    FRun.SetState(ssRestart);
    return TRunOutcome::Declined;
}

std::optional<TRunOutcome> TRunDriver::Tick() {
    if (!FNewPortProblems.empty()) {
        // The list is emptied before the dialog opens, so a tick served while the message is up
        // does not show it again.
        const std::vector<std::string> problems = std::move(FNewPortProblems);
        FNewPortProblems.clear();
        FDialogs.Message(UnreadablePortsMessage(problems));
    }
    switch (FRun.State()) {
        case ssDipSwitch:
            FWidgets.PaintPanel(TStepPanel::DipSwitch, TPanelColour::Lit);
            return std::nullopt;
        case ssImageNotNewer:
            return AskToGoOn(ImageNotNewerQuestion(FImageVersionText, FRun.DeviceVersionText()));
        // An image of the same version goes on without a question.
        case ssImageSame:
            FRun.SetState(ssLoaderProbe);
            return std::nullopt;
        case ssImageNewer:
            return AskToGoOn(ImageNewerQuestion(FImageVersionText));
        // The port is closed and the state moved on before the message, so a tick during the
        // dialog does not find ssWrongDevice again.
        case ssWrongDevice:
            FComm.Disconnect();
            FRun.SetState(ssRestart);
            FDialogs.Message(WrongDeviceMessage(FRun.DeviceVersion()));
            return TRunOutcome::WrongDevice;
        case ssLoaderProbe:
            FWidgets.EnableNext(false);
            return std::nullopt;
        case ssFailed:
            if (FActivePanel) {
                FWidgets.PaintPanel(*FActivePanel, TPanelColour::Failed);
            }
            FDialogs.Message(FRun.ErrorText());
            // Moves on from ssFailed so that later ticks do not repeat the message and the
            // outcome.
            FRun.SetState(ssFailedShown);
            return TRunOutcome::Failed;
        // The state is not changed here: each tick returns Programmed until something, such as
        // Next, leaves ssDone.
        case ssDone:
            return TRunOutcome::Programmed;
        default:
            return std::nullopt;
    }
}

bool TRunDriver::StopClick() {
    if (DeviceBeingHandled(FRun.State()) && !FDialogs.Ask(kStopQuestion)) {
        return false;
    }
    Stop();
    return true;
}

void TRunDriver::Stop() {
    FComm.Disconnect();
    FRun.SetState(ssRestart);
}

void TRunDriver::FillPortList() {
    std::vector<std::string> names;
    const std::vector<std::string> unreadable = FListPorts(names);
    FWidgets.SetPortList(names, FPortName);
    for (const std::string& problem : unreadable) {
        // insert reports true only for a text not seen before, so a problem met at two refreshes
        // is queued once.
        if (FReportedPortProblems.insert(problem).second) {
            FNewPortProblems.push_back(problem);
        }
    }
}

// The result of this trial opening is not used; a refusal is reported when NextOpenPort opens the
// port.
void TRunDriver::PortPicked(const std::string& Name) {
    FPortName = Name;
    FComm.DeviceName = Name;
    FComm.Connect();
    FComm.Disconnect();
}

void TRunDriver::PortTyped(const std::string& Name) {
    FPortName = Name;
}

void TRunDriver::AppIdle() {
    // With 200 records, an index of 250 shows as 200, while -1 passes through and hides the bar.
    FWidgets.ShowBar(BarPosition(FRun.FRecordIndex.load(), FRun.RecordCount()));
}

void WizardTimerTick(TRunDriver* Driver) {
    try {
        if (Driver) {
            Driver->Tick();
        }
    } catch (...) {
        // A failure in the timer's handling is dropped; the timer runs on.
    }
}

}  // namespace zov
