// Several runs on standard output. On a terminal: one line per device (port, step,
// progress, result) redrawn in place. Otherwise: one line per event, prefixed with the
// port. Both end with a summary of every port's result. For a station each port's line
// shows its counts and its current device (or what it waits for), and each event line
// the device's number.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "flash_view.h"

namespace zov {

class TPortGroupView final : public TFlashView {
  public:
    // Ports in the order of the command line; Terminal: redraw in place; Colour: the
    // state words in colour (a terminal, and NO_COLOR not set).
    TPortGroupView(std::vector<std::string> Ports, bool Terminal, bool Station = false,
                   bool Colour = false);
    void Begin(const std::string& Title, const std::string& Version, std::int32_t Records) override;
    void Report(const TRunEvent& Event) override;
    void Finish(TRunOutcome Combined, int ExitCode) override;
    void FinishStation(const std::vector<TStationTotals>& Totals, int ExitCode) override;
    void InputLineEchoed() override;

  private:
    struct TDevice {
        int Step = 0;
        std::string StepText;
        std::int32_t Done = -1;
        std::int32_t Total = 0;
        int LastTenth = -1;
        bool Ended = false;
        TRunOutcome Outcome = TRunOutcome::Programmed;
        std::string ResultText;
        // A station's port.
        int Device = 0;
        std::string Waiting;  // what it waits for; empty while a run goes on
        TStationCounts Counts;
        std::optional<bool> Recorded;
    };

    void PrintEventLine(const TRunEvent& Event, TDevice& Device);
    std::string DeviceLine(const std::string& Port, const TDevice& Device) const;
    // A station port's line drawn: the state word in a column of its own first.
    void DrawStationLine(const std::string& Port, const TDevice& Device, std::size_t Width) const;
    // "total: programmed 12, failed 1, yield 92%".
    std::string TotalsLine() const;
    std::string RunText(const TDevice& Device) const;
    // "failed (exit 1)  Nie wykryto urządzenia".
    static std::string OutcomeText(const TDevice& Device);
    void Redraw(bool Force);

    const std::vector<std::string> FPorts;
    const bool FTerminal;
    const bool FStation;
    const bool FColour;
    std::size_t FPortWidth = 0;
    std::size_t FShortWidth = 0;
    std::vector<std::string> FNotices;  // a record that failed: shown until the end
    std::mutex FLock;
    std::map<std::string, TDevice> FDevices;
    std::size_t FDrawnLines = 0;   // lines of the table now on the screen
    std::size_t FEchoedLines = 0;  // typed lines below it since
    std::chrono::steady_clock::time_point FLastDraw;
};

}  // namespace zov
