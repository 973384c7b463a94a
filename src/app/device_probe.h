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
    // Records: the image's, which the data module wants though a probe sends none.
    TLinkPresence(std::string Port, const TRecordList& Records, TLog& Log);

    // On the calling thread, which serves the probe's hand-overs meanwhile.
    TPresence Probe() override;
    std::string Refusal() const override { return FRefusal; }

    // How long an answer is waited for: a device answers within a few tens of ms.
    static constexpr std::chrono::milliseconds kAnswerWait{400};

  private:
    const std::string FPort;
    const TRecordList& FRecords;
    TLog& FLog;
    std::string FRefusal;
};

}  // namespace zov
