// Whether a device is on a port: the identification request (version request and loader
// probe) on a port opened for that moment only, as the run's own first step sends it.
#pragma once

#include <chrono>
#include <string>

#include "app/station_port.h"
#include "image/firmware.h"
#include "text/log_line.h"

namespace zov {

class TLinkPresence final : public TDevicePresence {
  public:
    TLinkPresence(std::string Port, TLog& Log);

    // On the calling thread, which serves the probe's hand-overs meanwhile. A data module
    // with no records: a probe sends none, and re-keying an image's on every probe would
    // cost more than the probe.
    TPresence Probe() override;
    std::string Refusal() const override { return FRefusal; }
    bool NodeThere() const override;

    // How long an answer is waited for: a device answers within a few tens of ms (the
    // request and its answer take about 40 ms at 9600 baud).
    static constexpr std::chrono::milliseconds kAnswerWait{100};

  private:
    const std::string FPort;
    TLog& FLog;
    std::string FRefusal;
};

}  // namespace zov
