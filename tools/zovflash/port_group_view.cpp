/*
 * Turns the events of several runs into text on standard output, either as a table redrawn in
 * place or as one line per event. Report takes FLock, folds the event into the port's TDevice and
 * hands over to Redraw or PrintEventLine. Redraw works by counting: it climbs over the lines it
 * drew last time plus the input lines echoed since, then writes each line padded to the full
 * width. FDrawnLines and FEchoedLines must therefore match what is on the screen, and whatever
 * else prints while the table is up has to adjust them.
 */
#include "port_group_view.h"

#include <iostream>
#include <sstream>
#include <string_view>

#include "console_system.h"

namespace zov {

namespace {

// Progress redraws of the table at most this often; steps and results at once.
constexpr auto kRedrawPacing = std::chrono::milliseconds(100);

// The characters (UTF-8) of Text.
std::size_t Characters(const std::string& Text) {
    std::size_t characters = 0;
    for (const char c : Text) {
        // Continuation bytes have the form 10xxxxxx and are not counted: a two-byte letter such as
        // C4 85 adds one, for its first byte.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return characters;
}

// Cut to Width characters (UTF-8), so that a line never wraps and the redraw stays
// in place.
std::string Fit(const std::string& Text, std::size_t Width) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // The cut falls on the first byte of character Width + 1, so a multi-byte character is
        // never split.
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80 && ++characters > Width) {
            return Text.substr(0, i);
        }
    }
    return Text;
}

// Fit, and blanks to the end: the line drawn before is covered whole, with no erase
// sequence, which not every console reads.
std::string Covering(const std::string& Text, std::size_t Width) {
    const std::string fitted = Fit(Text, Width);
    // Fit leaves at most Width characters, so the unsigned subtraction cannot wrap.
    return fitted + std::string(Width - Characters(fitted), ' ');
}

std::string Padded(const std::string& Text, std::size_t Width) {
    // Measured in bytes, as FPortWidth and FShortWidth are. A Text already that long comes back
    // whole: nothing is cut here.
    return Text.size() >= Width ? Text : Text + std::string(Width - Text.size(), ' ');
}

const char* StatusWord(TRunOutcome Outcome) {
    // Both words take six columns, so the text after them starts at the same place.
    return Outcome == TRunOutcome::Programmed ? "OK    " : "FAILED";
}

// A port's name as a station line shows it: a by-id name without its folder, and a long
// one cut in the middle, where the adapter's serial number at its end stays.
constexpr std::size_t kShortPortWidth = 28;
std::string ShortPortName(const std::string& Port) {
    static constexpr std::string_view kById = "/dev/serial/by-id/";
    std::string name = Port.rfind(kById, 0) == 0 ? Port.substr(kById.size()) : Port;
    if (name.size() > kShortPortWidth) {
        constexpr std::size_t kHead = 8;
        // The first 8 bytes, "~" and the last 28 - 8 - 1 = 19 bytes: a name of 40 bytes comes out
        // at exactly 28.
        name =
            name.substr(0, kHead) + "~" + name.substr(name.size() - (kShortPortWidth - kHead - 1));
    }
    return name;
}

// The state column: one word of six letters, readable from a distance.
struct TState {
    const char* Word;
    TConsoleColour Colour;
};

}  // namespace

std::string TPortGroupView::OutcomeText(const TDevice& Device) {
    return std::string(OutcomeName(Device.Outcome)) + " (exit " +
           std::to_string(ExitCode(Device.Outcome)) + ")  " + OneLine(Device.ResultText);
}

TPortGroupView::TPortGroupView(std::vector<std::string> Ports, bool Terminal, bool Station,
                               bool Colour)
    : FPorts(std::move(Ports)), FTerminal(Terminal), FStation(Station), FColour(Colour) {
    for (const auto& port : FPorts) {
        // Creates the entry, so that a port is drawn and summed up from the start, before its
        // first event.
        FDevices[port];
        FPortWidth = std::max(FPortWidth, port.size());
        FShortWidth = std::max(FShortWidth, ShortPortName(port).size());
    }
}

// Takes no lock, so it belongs before the first event: later its line could land inside a table
// being drawn.
void TPortGroupView::Begin(const std::string& Title, const std::string&, std::int32_t Records) {
    std::cout << Title << " - " << Records << " records, " << FPorts.size()
              << (!FStation            ? " devices"
                  : FPorts.size() == 1 ? " port"
                                       : " ports")
              << std::endl;
}

void TPortGroupView::Report(const TRunEvent& Event) {
    // Runs may report from several threads; the lock keeps both the device state and the printed
    // lines whole.
    std::lock_guard lock(FLock);
    TDevice& device = FDevices[Event.Port];
    bool force = true;
    // Only the state of the run is reset. Counts must outlast the device, and ResultText stays
    // because a stopped port's line still shows the last failure.
    if (Event.Device != device.Device) {
        // A station's next device: awaited, or its run begun afresh.
        device.Device = Event.Device;
        device.Step = 0;
        // Below zero means no progress yet, and RunText then leaves out the bar.
        device.Done = -1;
        device.Ended = false;
    }
    switch (Event.Kind) {
        case TRunEvent::TKind::Waiting:
            device.Waiting = Event.Text;
            break;
        case TRunEvent::TKind::RecordFailed:
            FNotices.push_back(OneLine(Event.Text));
            break;
        case TRunEvent::TKind::Step:
            // A step proves that the run goes on. Left in place, the waiting text would win over
            // the RUN state in DrawStationLine.
            device.Waiting.clear();
            device.Step = Event.Step;
            device.StepText = Event.Text;
            break;
        case TRunEvent::TKind::Progress:
            device.Done = Event.Done;
            device.Total = Event.Total;
            // Intermediate progress may be skipped by the pacing in Redraw; the last one is
            // forced, so the bar is seen to reach its end.
            force = Event.Done == Event.Total;
            break;
        case TRunEvent::TKind::Result:
            device.Ended = true;
            // Drops what was shown while the run ended, such as the text about writing the record.
            // A Waiting event that comes later is shown next to the result.
            device.Waiting.clear();
            device.Outcome = Event.Outcome;
            device.ResultText = Event.Text;
            device.Recorded = Event.Recorded;
            device.Counts.Count(Event.Outcome);
            break;
        case TRunEvent::TKind::Question:
            // A station answers by itself: its result says what was declined.
            if (FTerminal && !FStation) {
                // Asked below the table; the table is drawn anew under the answer.
                std::cout << Event.Port << ": " << Event.Text << std::endl;
                // With no lines counted as drawn, the redraw below climbs nowhere, and the
                // question stays on the screen above the new table.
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
            // Report does not reset LastTenth for a new run; without this, a run could miss its
            // first progress line when the one before ended in the same tenth.
            if (Event.Step == 1) {
                Device.LastTenth = -1;
            }
            std::cout << prefix << "[" << Event.Step << "/6] " << Event.Text << std::endl;
            break;
        case TRunEvent::TKind::Progress: {
            const int percent = Percent(Event.Done, Event.Total);
            // One line per tenth, not per event: 37% and 39% both give 3 and print once, 40% gives
            // 4 and prints again.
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
            // Recorded is optional: without a value it does not equal false, so runs that carry no
            // word about a record get no mark.
            std::cout << prefix << "result: " << OutcomeName(Event.Outcome) << " (exit "
                      << ExitCode(Event.Outcome) << ") " << OneLine(Event.Text)
                      << (Event.Recorded == false ? " [NOT RECORDED]" : "") << std::endl;
            if (FStation) {
                // Report has already counted this result, so the totals include it.
                std::cout << TotalsLine() << std::endl;
            }
            break;
        case TRunEvent::TKind::RecordFailed:
            std::cout << prefix << "RECORD FAILED: " << OneLine(Event.Text) << std::endl;
            break;
    }
}

// Adds up the counts of the ports on each call, so there is no separate total to keep in step.
// Without a yield to show, "-" stands in its place.
std::string TPortGroupView::TotalsLine() const {
    TStationCounts all;
    for (const auto& [port, device] : FDevices) {
        all.Programmed += device.Counts.Programmed;
        all.Failed += device.Counts.Failed;
    }
    const auto yield = all.YieldPercent();
    return "total: " + CountsText(all) + ", yield " +
           (yield ? std::to_string(*yield) + "%" : std::string("-"));
}

void TPortGroupView::DrawStationLine(const std::string& Port, const TDevice& Device,
                                     std::size_t Width) const {
    TState state{"WAIT  ", TConsoleColour::None};
    std::string text;
    // Compared as a prefix, so the waiting text may go on after the constant. Tested before Ended,
    // which is still true from the last result and would hide the stop.
    const bool stopped = Device.Waiting.rfind(kStoppedAfterFailuresText, 0) == 0;
    if (stopped) {
        state = {"STOP  ", TConsoleColour::Red};
        text = Device.Waiting + "  " + OneLine(Device.ResultText);
    } else if (Device.Ended) {
        // Green needs both a programmed device and no failed record; a missing Recorded counts as
        // no failure.
        const bool ok = Device.Outcome == TRunOutcome::Programmed && Device.Recorded != false;
        state =
            ok ? TState{"OK    ", TConsoleColour::Green} : TState{"FAILED", TConsoleColour::Red};
        // The reason first, then what the operator must do.
        text = (Device.Recorded == false ? std::string("NOT RECORDED  ") : std::string()) +
               (Device.Outcome == TRunOutcome::Programmed ? std::string()
                                                          : OneLine(Device.ResultText) + "  ") +
               Device.Waiting;
    } else if (!Device.Waiting.empty()) {
        text = Device.Waiting;
        // Needs the exact text; other waiting texts keep the WAIT state set at the top.
        if (Device.Waiting == kNoAnswerText) {
            state = {"NO ANS", TConsoleColour::Yellow};
        }
    } else {
        state = {"RUN   ", TConsoleColour::Yellow};
        text = RunText(Device);
    }
    const std::string counts = std::to_string(Device.Counts.Programmed) + " ok " +
                               std::to_string(Device.Counts.Failed) + " fail  #" +
                               std::to_string(Device.Device);
    // The colour codes take no columns: cut the plain rest to what is left.
    const std::string plain =
        Padded(ShortPortName(Port), FShortWidth) + "  " + counts + "  " + text;
    // A blank, six letters and a blank, then the blank before the rest: a width of 79 leaves 70
    // columns. A narrower screen than 9 leaves none, where a plain subtraction would wrap.
    const std::size_t stateWidth = 9;
    ConsolePainted(std::string(" ") + state.Word + " ",
                   FColour ? state.Colour : TConsoleColour::None);
    std::cout << " " << Covering(plain, Width > stateWidth ? Width - stateWidth : 0) << "\n";
}

std::string TPortGroupView::DeviceLine(const std::string& Port, const TDevice& Device) const {
    return Padded(Port, FPortWidth) + "  " + RunText(Device);
}

std::string TPortGroupView::RunText(const TDevice& Device) const {
    std::ostringstream line;
    if (Device.Ended) {
        return std::string(StatusWord(Device.Outcome)) + "  " + OutcomeText(Device);
    }
    line << "[" << Device.Step << "/6] " << Device.StepText;
    // Done keeps its last value after the transfer, so the step is tested too; otherwise the full
    // bar would stay on in step 6.
    if (Device.Done >= 0 && Device.Step == 5) {
        constexpr int kWidth = 20;
        const int percent = Percent(Device.Done, Device.Total);
        // Rounded down: 37% gives 37 * 20 / 100 = 7 marks and 13 dots. Percent must stay within 0
        // to 100, or one of the string lengths goes negative.
        const int filled = percent * kWidth / 100;
        line << "  [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
             << percent << "% " << Device.Done << "/" << Device.Total;
    }
    return line.str();
}

void TPortGroupView::Redraw(bool Force) {
    const auto now = std::chrono::steady_clock::now();
    // A skipped redraw loses nothing, because the event is already in FDevices and the next redraw
    // shows it. With no table on the screen it draws regardless of the pacing.
    if (!Force && FDrawnLines != 0 && now - FLastDraw < kRedrawPacing) {
        return;
    }
    FLastDraw = now;
    // One column is left free, since a line that fills the last one can make a terminal wrap.
    const std::size_t width = TerminalColumns() - 1;
    ConsoleLinesUp(FDrawnLines + FEchoedLines);
    for (const auto& port : FPorts) {
        if (FStation) {
            DrawStationLine(port, FDevices[port], width);
        } else {
            std::cout << Covering(DeviceLine(port, FDevices[port]), width) << "\n";
        }
    }
    std::size_t lines = FPorts.size();
    if (FStation) {
        std::cout << Covering(TotalsLine(), width) << "\n";
        ++lines;
        // Notices are never removed, so the table grows downwards by one line for each; counting
        // them in lines lets the next redraw climb far enough.
        for (const std::string& notice : FNotices) {
            std::cout << Covering("RECORD FAILED: " + notice, width) << "\n";
            ++lines;
        }
    }
    // A typed line's echo is blanked, and the cursor goes back under the table.
    for (std::size_t echoed = 0; echoed < FEchoedLines; ++echoed) {
        std::cout << std::string(width, ' ') << "\n";
    }
    ConsoleLinesUp(FEchoedLines);
    FEchoedLines = 0;
    std::cout << std::flush;
    FDrawnLines = lines;
}

void TPortGroupView::InputLineEchoed() {
    std::lock_guard lock(FLock);
    // Before the first draw there is no table to keep in place, so the echo needs no count.
    if (FTerminal && FDrawnLines != 0) {
        ++FEchoedLines;
        Redraw(true);
    }
}

void TPortGroupView::Finish(TRunOutcome, int ExitCode) {
    std::lock_guard lock(FLock);
    if (FTerminal) {
        Redraw(true);
    }
    std::size_t programmed = 0;
    for (const auto& port : FPorts) {
        // Ended is tested as well because Outcome starts as Programmed: a port without a result
        // would otherwise count as a success.
        programmed += FDevices[port].Ended && FDevices[port].Outcome == TRunOutcome::Programmed;
    }
    std::cout << "Summary: " << programmed << " of " << FPorts.size()
              << " devices programmed; exit code " << ExitCode << std::endl;
    for (const auto& port : FPorts) {
        const TDevice& device = FDevices[port];
        // The parameter ExitCode hides the function of that name, hence the qualified call.
        std::cout << "  " << Padded(port, FPortWidth) << "  " << OutcomeName(device.Outcome)
                  << " (exit " << zov::ExitCode(device.Outcome) << ")  "
                  << OneLine(device.ResultText) << std::endl;
    }
}

void TPortGroupView::FinishStation(const std::vector<TStationTotals>& Totals, int ExitCode) {
    std::lock_guard lock(FLock);
    if (FTerminal) {
        // Forced, so that state held back by the pacing is on the screen before the totals.
        Redraw(true);
    }
    // Runs with FLock held, which is not recursive: the base version must not call back into a
    // method here that locks.
    TFlashView::FinishStation(Totals, ExitCode);
}

}  // namespace zov
