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
    // Ends the line once; a second call without new progress prints nothing.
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
        char count[16];
        std::snprintf(count, sizeof count, "%3d", percent);
        // Through std::cout like every other line, so that it keeps their order.
        std::cout << "\r      [" << std::string(filled, '#') << std::string(kWidth - filled, '.')
                  << "] " << count << "%  " << Done << "/" << Total << std::flush;
        FBarOpen = true;
        return;
    }
    // A few records: every one, as a jump from 0/11 to 2/11 reads as a record skipped.
    constexpr std::int32_t kEveryRecordUpTo = 20;
    const int tenth = Total <= kEveryRecordUpTo ? Done : percent / 10;
    if (tenth != FLastTenth) {
        FLastTenth = tenth;
        std::cout << "      " << percent << "% (" << Done << "/" << Total << ")" << std::endl;
    }
}

}  // namespace zov
