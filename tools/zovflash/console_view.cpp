#include "console_view.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "console_system.h"

namespace zov {

TConsoleView::TConsoleView() : FTerminal(StdoutIsTerminal()) {}

void TConsoleView::Begin(const std::string& Title, const std::string&, std::int32_t) {
    std::cout << Title << "\n" << std::flush;
}

void TConsoleView::Report(const TRunEvent& Event) {
    std::lock_guard lock(FLock);
    switch (Event.Kind) {
        case TRunEvent::TKind::Step:
            if (Event.Step == 1) {
                FLastTenth = -1;
            }
            EndBar();
            std::cout << "[" << Event.Step << "/6] " << Event.Text << std::endl;
            break;
        case TRunEvent::TKind::Progress:
            ShowProgress(Event.Done, Event.Total);
            break;
        case TRunEvent::TKind::Question:
            EndBar();
            std::cout << "\n" << Event.Text << "\n" << std::flush;
            break;
        case TRunEvent::TKind::Answer:
            // A typed answer is already on the screen.
            if (Event.Text != "terminal" && Event.Text != "stopped") {
                std::cout << (Event.Yes ? "Tak" : "Nie") << " (" << Event.Text << ")" << std::endl;
            }
            break;
        case TRunEvent::TKind::Message:
            EndBar();
            std::cerr << Event.Text << std::endl;
            break;
        case TRunEvent::TKind::Result:
            EndBar();
            if (Event.Outcome == TRunOutcome::Interrupted) {
                std::cerr << "zovflash: " << Event.Text << std::endl;
            }
            break;
        case TRunEvent::TKind::RecordFailed:
            EndBar();
            std::cerr << "zovflash: " << Event.Text << std::endl;
            break;
        case TRunEvent::TKind::Waiting:
            break;  // only a station waits, and it has a line per port
    }
}

void TConsoleView::EndBar() {
    if (FBarOpen) {
        std::cout << std::endl;
        FBarOpen = false;
    }
}

void TConsoleView::ShowProgress(std::int32_t Done, std::int32_t Total) {
    const int percent = Percent(Done, Total);
    if (FTerminal) {
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::printf("\r      [%s%s] %3d%%  %d/%d", std::string(filled, '#').c_str(),
                    std::string(kWidth - filled, '.').c_str(), percent, Done, Total);
        std::fflush(stdout);
        FBarOpen = true;
        return;
    }
    const int tenth = percent / 10;
    if (tenth != FLastTenth) {
        FLastTenth = tenth;
        std::cout << "      " << percent << "% (" << Done << "/" << Total << ")" << std::endl;
    }
}

}  // namespace zov
