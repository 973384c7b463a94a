// Start-up's image steps, shared by the wizard and zovflash: load the image, copy its
// header, check the kind code, derive the version text and the window title.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "image/firmware.h"

namespace zov {

enum class TStartupVerdict {
    Accepted,
    LoadRefused,  // the loader refused the image (it showed its own message, if any)
    ReadError,    // the file could not be read; ErrorText says why
    KindRefused,  // a header kind code other than "00"
};

struct TStartupImage {
    TStartupVerdict Verdict = TStartupVerdict::LoadRefused;
    THeaderInfo Header;       // set from Accepted and KindRefused on
    std::string VersionText;  // "1.23 AB"
    std::string Title;        // the window title with the version text
    std::string ErrorText;    // ReadError only
    std::error_code Error;    // ReadError only, when the system said why
};

// The wizard's message for an image file that cannot be read, in the wizard's language:
// the path, and why where the system said so.
std::string ImageUnreadableMessage(const std::string& Path, std::error_code Error);

// The terminal's line for an image that start-up refused, below the wizard's sentence:
// the file (or the embedded image) and why, with what to do.
std::string ImageRefusedLine(const std::string& Path, std::span<const std::uint8_t> Embedded);

// The wizard's word, before a run can start, that P= named no file and the embedded image
// (VersionText, "2.05 PL") is the one to be programmed.
std::string EmbeddedInsteadMessage(const std::string& Missing, const std::string& VersionText);

// Who starts with the image: a wizard has a window to stay in, a command line has not.
enum class TStartupFrontEnd { Wizard, CommandLine };

// The exit code when the program is to end at once for its image's verdict, nothing when
// it goes on. A refused image ends every program with kExitImageRefused; a file that
// cannot be read ends the command line so too, while the wizard has shown the error and
// stays, with no run.
std::optional<int> StartupExitCode(TStartupVerdict Verdict, TStartupFrontEnd FrontEnd);

// Path empty or naming no file: the embedded image. Nothing after a failed load runs,
// as in the wizard; a refused kind code still gets its texts, the caller ends at once.
TStartupImage LoadStartupImage(TFirmWare& FirmWare, const std::string& Path);

}  // namespace zov
