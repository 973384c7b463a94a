/*
 * Keeps one record per port and turns the runs' events into either a table redrawn in place or
 * plain lines. Report is the entrance: under FLock it updates the port's record, then calls Redraw
 * on a terminal or PrintEventLine elsewhere. Redraw builds its rows from the stored records
 * through DeviceLine and RunText, not from the event at hand. These helpers take no lock and rely
 * on their caller holding FLock, as Report, Finish and FinishStation do. Begin takes none, so it
 * has to come before the first event.
 */
#include "port_group_view.h"

#include <iostream>
#include <sstream>

#include "console_system.h"

namespace zov {

namespace {

// Progress redraws of the table at most this often; steps and results at once.
constexpr auto kRedrawPacing = std::chrono::milliseconds(100);

// Cut to Width characters (UTF-8), so that a line never wraps and the redraw stays
// in place.
std::string Fit(const std::string& Text, std::size_t Width) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls before
    // a character's first byte. With Width 1, "aé" (three bytes) gives "a": the first byte of é
    // raises the count to 2.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80 && ++characters > Width) {
            return Text.substr(0, i);
        }
    }
    return Text;
}

std::string Padded(const std::string& Text, std::size_t Width) {
    return Text.size() >= Width ? Text : Text + std::string(Width - Text.size(), ' ');
}

const char* StatusWord(TRunOutcome Outcome) {
    return Outcome == TRunOutcome::Programmed ? "OK    " : "FAILED";
}

}  // namespace

std::string TPortGroupView::OutcomeText(const TDevice& Device) {
    return std::string(OutcomeName(Device.Outcome)) + " (exit " +
           std::to_string(ExitCode(Device.Outcome)) + ")  " + OneLine(Device.ResultText);
}

TPortGroupView::TPortGroupView(std::vector<std::string> Ports, bool Terminal, bool Station)
    : FPorts(std::move(Ports)), FTerminal(Terminal), FStation(Station) {
    for (const auto& port : FPorts) {
        FDevices[port];
        FPortWidth = std::max(FPortWidth, port.size());
    }
}

void TPortGroupView::Begin(const std::string& Title, const std::string&, std::int32_t Records) {
    std::cout << Title << " - " << Records << " records, " << FPorts.size()
              << (!FStation            ? " devices"
                  : FPorts.size() == 1 ? " port"
                                       : " ports")
              << std::endl;
}

void TPortGroupView::Report(const TRunEvent& Event) {
    std::lock_guard lock(FLock);
    TDevice& device = FDevices[Event.Port];
    bool force = true;
    // A changed number drops the step, the progress and the end mark of the device before. Counts
    // is kept, being the port's total over its devices.
    if (Event.Device != device.Device) {
        // A station's next device: awaited, or its run begun afresh.
        device.Device = Event.Device;
        device.Step = 0;
        device.Done = -1;
        device.Ended = false;
    }
    switch (Event.Kind) {
        case TRunEvent::TKind::Waiting:
            device.Waiting = Event.Text;
            break;
        case TRunEvent::TKind::Step:
            device.Waiting.clear();
            device.Step = Event.Step;
            device.StepText = Event.Text;
            break;
        case TRunEvent::TKind::Progress:
            device.Done = Event.Done;
            device.Total = Event.Total;
            // Progress is subject to the pacing except at its end: without the force the bar could
            // stand short of 100% until some later event.
            force = Event.Done == Event.Total;
            break;
        // Any outcome other than Programmed counts as failed, a declined question or an
        // interruption included.
        case TRunEvent::TKind::Result:
            device.Ended = true;
            device.Outcome = Event.Outcome;
            device.ResultText = Event.Text;
            (Event.Outcome == TRunOutcome::Programmed ? device.Counts.Programmed
                                                      : device.Counts.Failed) += 1;
            break;
        case TRunEvent::TKind::Question:
            // A station answers by itself: its result says what was declined.
            if (FTerminal && !FStation) {
                // Asked below the table; the table is drawn anew under the answer.
                std::cout << Event.Port << ": " << Event.Text << std::endl;
                FDrawnLines = 0;
            }
            break;
        default:
            break;
    }
    if (FTerminal) {
        Redraw(force);
    } else {
        PrintEventLine(Event, device);
    }
}

void TPortGroupView::PrintEventLine(const TRunEvent& Event, TDevice& Device) {
    const std::string prefix =
        Event.Port + (Event.Device > 0 ? " #" + std::to_string(Event.Device) : "") + ": ";
    switch (Event.Kind) {
        case TRunEvent::TKind::Step:
            if (Event.Step == 1) {
                Device.LastTenth = -1;
            }
            std::cout << prefix << "[" << Event.Step << "/6] " << Event.Text << std::endl;
            break;
        case TRunEvent::TKind::Progress: {
            const int percent = Percent(Event.Done, Event.Total);
            // Prints when the tens change: 9% after 3% stays silent (both 0), 10% prints (1). The
            // -1 set at step 1 differs from each tenth, so a new run's first progress is printed
            // even at 0%.
            if (percent / 10 != Device.LastTenth) {
                Device.LastTenth = percent / 10;
                std::cout << prefix << percent << "% (" << Event.Done << "/" << Event.Total << ")"
                          << std::endl;
            }
            break;
        }
        case TRunEvent::TKind::Question:
            std::cout << prefix << "question: " << OneLine(Event.Text) << std::endl;
            break;
        case TRunEvent::TKind::Answer:
            std::cout << prefix << "answer: " << (Event.Yes ? "Tak" : "Nie") << " (" << Event.Text
                      << ")" << std::endl;
            break;
        case TRunEvent::TKind::Message:
            std::cout << prefix << "message: " << OneLine(Event.Text) << std::endl;
            break;
        case TRunEvent::TKind::Waiting:
            std::cout << prefix << Event.Text << std::endl;
            break;
        case TRunEvent::TKind::Result:
            std::cout << prefix << "result: " << OutcomeName(Event.Outcome) << " (exit "
                      << ExitCode(Event.Outcome) << ") " << OneLine(Event.Text) << std::endl;
            break;
    }
}

std::string TPortGroupView::DeviceLine(const std::string& Port, const TDevice& Device) const {
    std::string line = Padded(Port, FPortWidth) + "  ";
    if (!FStation) {
        return line + RunText(Device);
    }
    // The counts first, where a narrow terminal does not cut them off.
    line += CountsText(Device.Counts) + "  #" + std::to_string(Device.Device) + "  ";
    // Without Ended there is no result to show yet. When a Waiting event comes under the number of
    // the device that has just finished, Ended is still set and the next branch shows the result
    // as well.
    if (!Device.Waiting.empty() && !Device.Ended) {
        return line + Device.Waiting;
    }
    if (!Device.Waiting.empty()) {
        // What the operator must do first, then how the device's run ended.
        return line + StatusWord(Device.Outcome) + "  " + Device.Waiting + "  " +
               OutcomeText(Device);
    }
    return line + RunText(Device);
}

std::string TPortGroupView::RunText(const TDevice& Device) const {
    std::ostringstream line;
    if (Device.Ended) {
        return std::string(StatusWord(Device.Outcome)) + "  " + OutcomeText(Device);
    }
    line << "[" << Device.Step << "/6] " << Device.StepText;
    // Done is -1 until a Progress event arrives, so no bar appears before it. At 45% the bar has
    // 45 * 20 / 100 = 9 '#' and 11 '.'. Percent has to stay within 0 to 100, or one of the two
    // lengths would go negative.
    if (Device.Done >= 0 && Device.Step == 5) {
        constexpr int kWidth = 20;
        const int percent = Percent(Device.Done, Device.Total);
        const int filled = percent * kWidth / 100;
        line << "  [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
             << percent << "% " << Device.Done << "/" << Device.Total;
    }
    return line.str();
}

void TPortGroupView::Redraw(bool Force) {
    const auto now = std::chrono::steady_clock::now();
    // A skipped draw loses nothing: the state is in the records and appears with the next draw.
    // With no table on the screen the pacing does not apply.
    if (!Force && FDrawnLines != 0 && now - FLastDraw < kRedrawPacing) {
        return;
    }
    FLastDraw = now;
    const std::size_t width = TerminalColumns() - 1;
    std::string out;
    // Moves the cursor up by the table's height, ESC[3A for three ports, and then clears and
    // rewrites each row. This holds while no row wraps and nothing else is printed below the
    // table; after a question Report sets FDrawnLines to 0, so that the new table starts under
    // that text.
    if (FDrawnLines != 0) {
        out += "\x1b[" + std::to_string(FDrawnLines) + "A";
    }
    for (const auto& port : FPorts) {
        out += "\r\x1b[2K" + Fit(DeviceLine(port, FDevices[port]), width) + "\n";
    }
    std::cout << out << std::flush;
    FDrawnLines = FPorts.size();
}

void TPortGroupView::Finish(TRunOutcome Combined) {
    std::lock_guard lock(FLock);
    if (FTerminal) {
        Redraw(true);
    }
    std::size_t programmed = 0;
    for (const auto& port : FPorts) {
        // Outcome starts out as Programmed, so Ended has to be tested too. The condition adds 1 or
        // 0.
        programmed += FDevices[port].Ended && FDevices[port].Outcome == TRunOutcome::Programmed;
    }
    std::cout << "Summary: " << programmed << " of " << FPorts.size()
              << " devices programmed; exit code " << static_cast<int>(Combined) << std::endl;
    for (const auto& port : FPorts) {
        const TDevice& device = FDevices[port];
        std::cout << "  " << Padded(port, FPortWidth) << "  " << OutcomeName(device.Outcome)
                  << " (exit " << ExitCode(device.Outcome) << ")  " << OneLine(device.ResultText)
                  << std::endl;
    }
}

void TPortGroupView::FinishStation(const std::vector<TStationTotals>& Totals, int ExitCode) {
    std::lock_guard lock(FLock);
    if (FTerminal) {
        Redraw(true);
    }
    // FLock stays held while the totals are written, so that a late Report cannot redraw the table
    // in between.
    TFlashView::FinishStation(Totals, ExitCode);
}

}  // namespace zov
