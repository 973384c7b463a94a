// Whether a device is on a port: the identification request (version request and loader
// probe), as the run's own first step sends it, on a port opened for that probe only, or
// kept open between the probes while held (the frequent probes of a board still on).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "bench/station_port.h"
#include "image/firmware.h"
#include "text/log_line.h"

namespace zov {

class TLinkPresence final : public TDevicePresence {
  public:
    // How long an answer is waited for: a device answers within a few tens of ms (the
    // request and its answer take about 40 ms at 9600 baud).
    static constexpr std::chrono::milliseconds kAnswerWait{100};

    TLinkPresence(std::string Port, TLog& Log, std::chrono::milliseconds AnswerWait = kAnswerWait);
    ~TLinkPresence() override;

    // On the calling thread, which serves the probe's hand-overs meanwhile.
    TPresence Probe() override;
    std::string Refusal() const override { return FRefusal; }
    bool NodeThere() const override;
    void Hold(bool On) override;

  private:
    struct TOpenPort;

    const std::string FPort;
    TLog& FLog;
    const std::chrono::milliseconds FAnswerWait;
    std::string FRefusal;
    bool FHold = false;
    std::unique_ptr<TOpenPort> FOpen;  // between probes while held
};

}  // namespace zov
