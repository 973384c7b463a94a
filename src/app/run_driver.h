// What the wizard's user and its 300 ms timer do for a run, without the windows:
// zovflash presses Next and answers the questions through TDialogs.
#pragma once

#include <optional>
#include <string>

#include "app/dialogs.h"
#include "app/flash_run.h"
#include "serial/comm64.h"

namespace zov {

enum class TRunOutcome {
    Programmed = 0,
    Failed = 1,
    PortNotOpened = 4,
    WrongDevice = 5,
    Declined = 6,
    Interrupted = 130,
};

class TRunDriver {
  public:
    TRunDriver(TFlashRun& Run, TComm64& Comm, TDialogs& Dialogs, std::string ImageVersionText);

    // Next in ssDipSwitch.
    bool NextToPortSelect();
    // Next in ssPortSelect: opens Port, raises DTR and RTS and starts identification.
    bool NextOpenPort(const std::string& Port);
    // One timer tick: shows what the state calls for; an outcome once the run ended.
    std::optional<TRunOutcome> Tick();
    // Stop: closes the port and restarts.
    void Stop();

  private:
    std::optional<TRunOutcome> AskToGoOn(const std::string& Question);

    TFlashRun& FRun;
    TComm64& FComm;
    TDialogs& FDialogs;
    std::string FImageVersionText;
};

}  // namespace zov
