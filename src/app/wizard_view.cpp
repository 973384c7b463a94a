/*
 * Moves the lit panel along as a run advances. The erase, program and success updates each clear
 * just the panel of the step before, so they rely on being called in that order after a reset;
 * TMyThr hands them to the UI thread.
 */
#include "app/wizard_view.h"

#include "app/wizard_texts.h"

namespace zov {

void TWizardView::ResetView() {
    // ShowSuccess replaces this panel's text, so a new run has to put the step's own text back.
    FWidgets.SetPanelText(TStepPanel::KoniecProg, kStepTexts[5]);
    FWidgets.PaintPanel(TStepPanel::DipSwitch, TPanelColour::Lit);
    for (TStepPanel panel : {TStepPanel::RS232, TStepPanel::FndZOV, TStepPanel::ClrMemory,
                             TStepPanel::Prog, TStepPanel::KoniecProg}) {
        FWidgets.PaintPanel(panel, TPanelColour::Neutral);
    }
    FWidgets.EnableNext(true);
    FWidgets.EnableStop(false);
}

void TWizardView::ShowEraseStep() {
    FWidgets.PaintPanel(TStepPanel::FndZOV, TPanelColour::Neutral);
    FWidgets.PaintPanel(TStepPanel::ClrMemory, TPanelColour::Lit);
}

void TWizardView::ShowProgramStep() {
    FWidgets.PaintPanel(TStepPanel::ClrMemory, TPanelColour::Neutral);
    FWidgets.PaintPanel(TStepPanel::Prog, TPanelColour::Lit);
}

void TWizardView::ShowSuccess() {
    FWidgets.PaintPanel(TStepPanel::Prog, TPanelColour::Neutral);
    FWidgets.PaintPanel(TStepPanel::KoniecProg, TPanelColour::Lit);
    FWidgets.EnableNext(true);
    FWidgets.EnableStop(false);
    FWidgets.SetPanelText(TStepPanel::KoniecProg, kSuccessText);
}

// A later ResetView would enable Next again but leave the port choice, log and info disabled.
void ShowNoRun(TWizardWidgets& Widgets) {
    Widgets.EnableNext(false);
    Widgets.EnableStop(false);
    Widgets.EnablePortChoice(false);
    Widgets.EnableLogAndInfo(false);
}

}  // namespace zov
