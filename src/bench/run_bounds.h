// Time bounds of a run from the command line. The wizard has none (its user has Stop);
// a script or a production bench has no one to press Stop, so it must never hang.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/clock.h"
#include "protocol/flash_state.h"

namespace zov {

struct TRunLimits {
    // How long the loader probe may go unanswered; 0 for no bound.
    std::uint32_t LoaderMs = 30000;
    // How long the whole run may take; 0 for no bound.
    std::uint32_t RunMs = 0;
};

class TRunBounds {
  public:
    // The run's time starts now.
    TRunBounds(TClock& Clock, TRunLimits Limits);

    // Looked at on every tick with the state read then: the text of the bound that has
    // run out, nothing while the run is within both.
    std::optional<std::string> Check(TFlashState State);

  private:
    TClock& FClock;
    const TRunLimits FLimits;
    const std::uint32_t FStart;
    std::optional<std::uint32_t> FProbeSince;
};

// "30", "0.5": seconds as a person writes them.
std::string SecondsText(std::uint32_t Milliseconds);

}  // namespace zov
