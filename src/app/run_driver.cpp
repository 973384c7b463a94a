#include "app/run_driver.h"

#include "app/wizard_texts.h"

namespace zov {

TRunDriver::TRunDriver(TFlashRun& Run, TComm64& Comm, TDialogs& Dialogs,
                       std::string ImageVersionText)
    : FRun(Run), FComm(Comm), FDialogs(Dialogs), FImageVersionText(std::move(ImageVersionText)) {}

bool TRunDriver::NextToPortSelect() {
    FRun.ClearAttempts();
    if (FRun.State() != ssDipSwitch) {
        return false;
    }
    FRun.SetState(ssPortSelect);
    return true;
}

bool TRunDriver::NextOpenPort(const std::string& Port) {
    FRun.ClearAttempts();
    if (FRun.State() != ssPortSelect) {
        return false;
    }
    FComm.DeviceName = Port;
    if (!FComm.Connect()) {
        FDialogs.Message(kChoosePortText);
        return false;
    }
    FComm.SetDTR(true);
    FComm.SetRTS(true);
    FRun.SetState(ssIdentify);
    return true;
}

std::optional<TRunOutcome> TRunDriver::AskToGoOn(const std::string& Question) {
    if (FDialogs.Ask(Question)) {
        FRun.SetState(ssLoaderProbe);
        return std::nullopt;
    }
    FRun.SetState(ssRestart);
    return TRunOutcome::Declined;
}

std::optional<TRunOutcome> TRunDriver::Tick() {
    switch (FRun.State()) {
        case ssImageNotNewer:
            return AskToGoOn(ImageNotNewerQuestion(FImageVersionText, FRun.DeviceVersionText()));
        case ssImageSame:
            FRun.SetState(ssLoaderProbe);
            return std::nullopt;
        case ssImageNewer:
            return AskToGoOn(ImageNewerQuestion(FImageVersionText));
        case ssWrongDevice:
            FComm.Disconnect();
            FRun.SetState(ssRestart);
            FDialogs.Message(WrongDeviceMessage(FRun.DeviceVersion()));
            return TRunOutcome::WrongDevice;
        case ssFailed:
            FDialogs.Message(FRun.ErrorText());
            FRun.SetState(ssFailedShown);
            return TRunOutcome::Failed;
        case ssDone:
            return TRunOutcome::Programmed;
        default:
            return std::nullopt;
    }
}

void TRunDriver::Stop() {
    FComm.Disconnect();
    FRun.SetState(ssRestart);
}

}  // namespace zov
