#include "console_view.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "app/wizard_texts.h"
#include "console_system.h"

namespace zov {

TConsoleView::TConsoleView(std::int32_t RecordCount)
    : FRecordCount(RecordCount), FTerminal(StdoutIsTerminal()) {}

void TConsoleView::ResetView() {
    if (FClosed) {
        return;
    }
    FLastTenth = -1;
    FLastShown = -1;
    ShowStep(1);
}

void TConsoleView::ShowStep(int Step) {
    EndBar();
    std::cout << "[" << Step << "/6] " << kStepTexts[Step - 1] << std::endl;
}

void TConsoleView::ShowSuccess() {
    if (FClosed) {
        return;
    }
    ShowProgress(FRecordCount);
    EndBar();
    std::cout << "[6/6] " << kSuccessText << std::endl;
}

void TConsoleView::EndBar() {
    if (FBarOpen) {
        std::cout << std::endl;
        FBarOpen = false;
    }
}

void TConsoleView::ShowProgress(std::int32_t RecordIndex) {
    if (RecordIndex < 0 || RecordIndex == FLastShown) {
        return;
    }
    FLastShown = RecordIndex;
    const std::int32_t total = FRecordCount > 0 ? FRecordCount : 1;
    const std::int32_t done = RecordIndex > total ? total : RecordIndex;
    const int percent = static_cast<int>(done * 100 / total);
    if (FTerminal) {
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::printf("\r      [%s%s] %3d%%  %d/%d", std::string(filled, '#').c_str(),
                    std::string(kWidth - filled, '.').c_str(), percent, done, FRecordCount);
        std::fflush(stdout);
        FBarOpen = true;
        return;
    }
    const int tenth = percent / 10;
    if (tenth != FLastTenth) {
        FLastTenth = tenth;
        std::cout << "      " << percent << "% (" << done << "/" << FRecordCount << ")"
                  << std::endl;
    }
}

}  // namespace zov
