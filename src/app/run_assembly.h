// A whole programming run put together in one place: the run's state, the data module
// with its port, the driver of the user's buttons and timer, and the worker, whose record
// sends are counted. Every front end makes one (the wizards on their user interface
// thread, zovflash on each port's own thread) and gives it only toolkit-free parts: the
// hand-over to its user interface thread, the dialogs, and the view or the widgets.
#pragma once

#include <optional>
#include <string>

#include "app/clock.h"
#include "app/counted_commands.h"
#include "app/dialogs.h"
#include "app/flash_run.h"
#include "app/run_driver.h"
#include "app/run_view.h"
#include "app/wizard_view.h"
#include "app/wizard_widgets.h"
#include "app/worker.h"
#include "handover/ui_thread.h"
#include "image/firmware.h"
#include "protocol/datamod.h"
#include "text/log_line.h"

namespace zov {

// The accepted image, read by every run and changed by none.
struct TRunImage {
    const TRecordList& Records;
    std::string Version;      // the header's Version
    std::string VersionText;  // "2.05 PL"
};

class TRunAssembly {
  public:
    // A wizard: the worker's view updates and the driver's decisions go to its widgets.
    TRunAssembly(TUiThread& Ui, TLog& Log, const TRunImage& Image, TWizardWidgets& Widgets,
                 TDialogs& Dialogs, TClock& Clock);
    // Without widgets: the view updates go to View, the driver shows only the dialogs.
    // Draw: where the run's keys come from (empty: the data module's generator).
    TRunAssembly(TUiThread& Ui, TLog& Log, const TRunImage& Image, TRunView& View,
                 TDialogs& Dialogs, TClock& Clock, TKeyDraw Draw = {});
    // Shutdown, if it has not been done.
    ~TRunAssembly();
    TRunAssembly(const TRunAssembly&) = delete;
    TRunAssembly& operator=(const TRunAssembly&) = delete;

    // The worker's first turn shows step 1.
    void Start();
    // On the user interface thread: the worker is stopped and waited for while its
    // hand-overs are served, then the port is closed.
    void Shutdown();

    TFlashRun& Run() { return FRun; }
    TDataMod& DataMod() { return FDataMod; }
    TRunDriver& Driver() { return FDriver; }
    // Record frames sent so far, every repeat included.
    std::int32_t RecordSends() const { return FCommands.RecordSends(); }

  private:
    TRunAssembly(TUiThread& Ui, TLog& Log, const TRunImage& Image, TWizardWidgets* Widgets,
                 TRunView* View, TDialogs& Dialogs, TClock& Clock, TKeyDraw Draw);

    std::optional<TWizardView> FWizardView;
    TFlashRun FRun;
    TDataMod FDataMod;
    TCountedCommands FCommands;
    TRunDriver FDriver;
    TMyThr FWorker;
};

}  // namespace zov
