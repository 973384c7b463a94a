/*
 * Loads the image, turns the result into a verdict, and words the messages and exit code that
 * follow from it. LoadStartupImage runs first; its verdict goes to StartupExitCode, and its error
 * code suits ImageUnreadableMessage. ImageRefusedLine does not use that result: it examines the
 * image again to find the reason.
 */
#include "app/startup.h"

#include <exception>

#include "app/run_outcome.h"
#include "app/version_text.h"
#include "image/image_refusal.h"

namespace zov {

TStartupImage LoadStartupImage(TFirmWare& FirmWare, const std::string& Path) {
    TStartupImage result;
    try {
        if (!FirmWare.LoadImage(Path)) {
            result.Verdict = TStartupVerdict::LoadRefused;
            return result;
        }
    } catch (const std::system_error& e) {
        result.Verdict = TStartupVerdict::ReadError;
        result.ErrorText = e.what();
        result.Error = e.code();
        return result;
    } catch (const std::exception& e) {
        result.Verdict = TStartupVerdict::ReadError;
        result.ErrorText = e.what();
        return result;
    }
    result.Header = FirmWare.GetHeaderInfo();
    // Both verdicts go on to the texts below, so a refused kind code still has its header, version
    // and title.
    result.Verdict = KindCodeAccepted(result.Header.KindCode) ? TStartupVerdict::Accepted
                                                              : TStartupVerdict::KindRefused;
    result.VersionText = ImageVersionText(result.Header.Version);
    result.Title = WindowTitle(result.VersionText);
    return result;
}

std::string ImageRefusedLine(const std::string& Path, std::span<const std::uint8_t> Embedded) {
    // One check picks both the bytes examined and the name shown, so the reason belongs to the
    // image named. An empty reason becomes "image refused".
    const bool file = ImageFileExists(Path);
    const std::string reason =
        ImageRefusalReason(file ? ReadImageFile(Path) : TBytes(Embedded.begin(), Embedded.end()));
    return (file ? Path : std::string("the embedded image")) + ": " +
           (reason.empty() ? std::string("image refused") : reason);
}

std::string EmbeddedInsteadMessage(const std::string& Missing, const std::string& VersionText) {
    return "Nie znaleziono pliku z programem urządzenia:\n" + Missing +
           "\nUrządzenie zostanie zaprogramowane programem wbudowanym (wersja " + VersionText +
           ").";
}

std::string ImageUnreadableMessage(const std::string& Path, std::error_code Error) {
    std::string text = "Nie można odczytać pliku z programem urządzenia:\n" + Path;
    // Comparing with std::errc matches by meaning, so a system's own code for denied access is
    // recognised too. An error outside these cases shows its raw number: EIO on Linux gives "kod
    // systemu 5". Without an error the text ends after the path.
    if (Error == std::errc::permission_denied) {
        text += "\nBrak uprawnień do odczytu tego pliku.";
    } else if (Error == std::errc::device_or_resource_busy) {
        text += "\nTen plik jest otwarty w innym programie; zamknij go tam.";
    } else if (Error == std::errc::is_a_directory) {
        text += "\nTo jest folder, a nie plik.";
    } else if (Error == std::errc::no_such_file_or_directory) {
        text += "\nTen plik nie istnieje.";
    } else if (Error) {
        text += "\nBłąd odczytu (kod systemu " + std::to_string(Error.value()) + ").";
    }
    return text;
}

// Only ReadError depends on the front end: the wizard gets no value and stays open, the command
// line gets 3.
std::optional<int> StartupExitCode(TStartupVerdict Verdict, TStartupFrontEnd FrontEnd) {
    switch (Verdict) {
        case TStartupVerdict::Accepted:
            return std::nullopt;
        case TStartupVerdict::ReadError:
            if (FrontEnd == TStartupFrontEnd::Wizard) {
                return std::nullopt;
            }
            return kExitImageRefused;
        case TStartupVerdict::LoadRefused:
        case TStartupVerdict::KindRefused:
            return kExitImageRefused;
    }
    // Reached only by a value outside the enumerators, which is treated as a refusal.
    return kExitImageRefused;
}

}  // namespace zov
