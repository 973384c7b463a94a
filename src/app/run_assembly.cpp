/*
 * Wires the parts of a run together and fixes the order in which they start and stop. Both public
 * constructors delegate to the private one, which expects either Widgets or View to be set.
 * Commands go from the worker through the counting layer to the data module, which owns the port.
 */
#include "app/run_assembly.h"

namespace zov {

TRunAssembly::TRunAssembly(TUiThread& Ui, TLog& Log, const TRunImage& Image,
                           TWizardWidgets& Widgets, TDialogs& Dialogs, TClock& Clock)
    : TRunAssembly(Ui, Log, Image, &Widgets, nullptr, Dialogs, Clock, {}) {}

TRunAssembly::TRunAssembly(TUiThread& Ui, TLog& Log, const TRunImage& Image, TRunView& View,
                           TDialogs& Dialogs, TClock& Clock, TKeyDraw Draw)
    : TRunAssembly(Ui, Log, Image, nullptr, &View, Dialogs, Clock, std::move(Draw)) {}

// Members are built in the order the class declares them: FWizardView comes before FWorker, which
// takes a reference to it.
TRunAssembly::TRunAssembly(TUiThread& Ui, TLog& Log, const TRunImage& Image,
                           TWizardWidgets* Widgets, TRunView* View, TDialogs& Dialogs,
                           TClock& Clock, TKeyDraw Draw)
    : FWizardView(Widgets ? std::optional<TWizardView>(std::in_place, *Widgets) : std::nullopt),
      FRun(Ui, Image.Version, static_cast<std::int32_t>(Image.Records.size())),
      FDataMod(Ui, Log, Image.Records, FRun, std::move(Draw)),
      FCommands(FDataMod),
      FDriver(FRun, FDataMod.Comm, Dialogs, Image.VersionText, Widgets),
      FWorker(FRun, FCommands, FRun.RecordCount(), View ? *View : *FWizardView, Ui, Clock) {
    // The run closes the port on a failure, a stop and a restart: always this one.
    FRun.ClosePort = [this] { FDataMod.Comm.Disconnect(); };
}

// Runs even after an explicit Shutdown, so the calls in there must bear repeating.
TRunAssembly::~TRunAssembly() {
    Shutdown();
}

void TRunAssembly::Start() {
    FWorker.Start();
}

void TRunAssembly::Shutdown() {
    FWorker.Shutdown();
    FDataMod.Comm.Disconnect();
}

}  // namespace zov
