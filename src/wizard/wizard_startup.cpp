#include "wizard/wizard_startup.h"

#include "wizard/startup_args.h"

namespace zov {

TWizardStartup::TWizardStartup(TImageMessages& Messages, std::span<const std::uint8_t> Embedded,
                               const std::vector<std::string>& Arguments)
    : FFirmWare(Messages, Embedded) {
    const TStartupArgs args = ReadStartupArgs(Arguments, ImageFileExists);
    const std::string& path = args.ImagePath;
    FStartup = LoadStartupImage(FFirmWare, path);
    if (FStartup.Verdict == TStartupVerdict::ReadError) {
        Messages.ShowMessage(ImageUnreadableMessage(path, FStartup.Error));
    }
    // A typo in P= would otherwise program other firmware than the one asked for, unseen.
    if (FStartup.Verdict == TStartupVerdict::Accepted && path.empty() && !args.Missing.empty()) {
        Messages.ShowMessage(EmbeddedInsteadMessage(args.Missing.back(), FStartup.VersionText));
    }
}

std::optional<int> TWizardStartup::ExitCode() const {
    return StartupExitCode(FStartup.Verdict, TStartupFrontEnd::Wizard);
}

TRunImage TWizardStartup::Image() const {
    return {FFirmWare.RecordList(), FStartup.Header.Version, FStartup.VersionText};
}

}  // namespace zov
