// The start trigger fed with lines (standard input: Enter, or a barcode scanner's line).
// Each line starts one board: on the port that has waited longest for a start (at first,
// the ports in their order), so that with several fixtures the lines go round them and a
// port that has just run never takes the line meant for one still waiting; a line that
// comes while none waits is kept for the next that does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/station_port.h"

namespace zov {

class TStartLines final : public TStartTrigger {
  public:
    explicit TStartLines(std::vector<std::string> Ports);

    // From the reading thread: one line (blanks around it and a CR dropped), or the end
    // of the input.
    void Feed(const std::string& Line);
    void End();

    std::optional<std::string> WaitForStart(const std::string& Port,
                                            const std::atomic<bool>& Stop) override;
    void Wake() override;
    // Ports waiting now.
    std::size_t Waiting();

  private:
    std::size_t IndexOf(const std::string& Port) const;

    const std::vector<std::string> FPorts;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::string> FLines;
    // The waiting ports by (since when, port's index): a first wait is 0, so that the
    // ports' first waits go in their order whichever thread comes first.
    std::set<std::pair<std::uint64_t, std::size_t>> FWaiting;
    std::uint64_t FLastWait = 0;
    std::vector<bool> FWaitedBefore;
    bool FEnded = false;
};

}  // namespace zov
