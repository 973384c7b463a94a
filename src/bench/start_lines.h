// The start trigger fed with lines (standard input: Enter, or a barcode scanner's line).
// Each line starts one board: on the first port, in the order of the ports, that waits
// for a start; a line that comes while none waits is kept for the next that does.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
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
    std::set<std::size_t> FWaiting;
    bool FEnded = false;
};

}  // namespace zov
