/*
 * Holds the text helpers that views share and the plain summary of a station. FinishStation goes
 * through the ports twice: first for the sums and the longest port name, then to print the rows in
 * line.
 */
#include "flash_view.h"

#include <iostream>

namespace zov {

int Percent(std::int32_t Done, std::int32_t Total) {
    // The fraction is dropped, so 199 of 200 is 99 and 100 appears only once all the records are
    // done.
    return static_cast<int>(Done * 100 / (Total > 0 ? Total : 1));
}

std::string CountsText(const TStationCounts& Counts) {
    return "programmed " + std::to_string(Counts.Programmed) + ", failed " +
           std::to_string(Counts.Failed);
}

void TFlashView::FinishStation(const std::vector<TStationTotals>& Totals, int ExitCode) {
    TStationCounts all;
    std::size_t width = 0;
    for (const TStationTotals& port : Totals) {
        all.Programmed += port.Counts.Programmed;
        all.Failed += port.Counts.Failed;
        width = std::max(width, port.Port.size());
    }
    std::cout << "Summary: " << CountsText(all) << "; exit code " << ExitCode << "\n";
    for (const TStationTotals& port : Totals) {
        // Shorter names are filled up to the longest: with COM3 and COM10, COM3 gets one more
        // space.
        std::cout << "  " << port.Port << std::string(width - port.Port.size(), ' ') << "  "
                  << CountsText(port.Counts) << "\n";
    }
    std::cout << std::flush;
}

// Works on its own copy. Each break character is replaced singly, so "\r\n" becomes two spaces.
std::string OneLine(std::string Text) {
    for (char& c : Text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return Text;
}

}  // namespace zov
