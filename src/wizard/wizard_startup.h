// What the wizard's creation does with its image, the same in every front end: the command
// line read, the image loaded (the embedded one unless P= names a file), its texts derived,
// and what the verdict means for the program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/run_assembly.h"
#include "app/startup.h"
#include "image/firmware.h"

namespace zov {

class TWizardStartup {
  public:
    // Loads at once. A file that cannot be read is shown through Messages; the loader
    // shows its own refusals there.
    TWizardStartup(TImageMessages& Messages, std::span<const std::uint8_t> Embedded,
                   const std::vector<std::string>& Arguments);

    TStartupVerdict Verdict() const { return FStartup.Verdict; }
    // Only an accepted image gets a run; otherwise the window stays without one.
    bool RunStarts() const { return FStartup.Verdict == TStartupVerdict::Accepted; }
    // Set when the program is to end before the user can act: the image was refused.
    std::optional<int> ExitCode() const;
    // The window title with the image's version; empty when the image was not loaded.
    const std::string& Title() const { return FStartup.Title; }
    const THeaderInfo& HeaderInfo() const { return FStartup.Header; }
    // The accepted image, for the run.
    TRunImage Image() const;

  private:
    TFirmWare FFirmWare;
    TStartupImage FStartup;
};

}  // namespace zov
