#include "app/startup.h"

#include <exception>

#include "app/version_text.h"

namespace zov {

TStartupImage LoadStartupImage(TFirmWare& FirmWare, const std::string& Path) {
    TStartupImage result;
    try {
        if (!FirmWare.LoadImage(Path)) {
            result.Verdict = TStartupVerdict::LoadRefused;
            return result;
        }
    } catch (const std::exception& e) {
        result.Verdict = TStartupVerdict::ReadError;
        result.ErrorText = e.what();
        return result;
    }
    result.Header = FirmWare.GetHeaderInfo();
    result.Verdict = KindCodeAccepted(result.Header.KindCode) ? TStartupVerdict::Accepted
                                                              : TStartupVerdict::KindRefused;
    result.VersionText = ImageVersionText(result.Header.Version);
    result.Title = WindowTitle(result.VersionText);
    return result;
}

}  // namespace zov
