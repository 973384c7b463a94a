/*
 * Binds the station and image lock options to the caller's structs, and decides whether a loaded
 * image may be programmed and whether output is coloured. The parser keeps references, so both
 * structs must outlive the parse and hold their values only after it. The --expect-sha256 option
 * stores its digits in lower case because ImageLockRefusal later compares them as plain text.
 */
#include "station_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/input_file.h"
#include "console_system.h"

namespace zov {

void AddStationOptions(CLI::App& App, TStationOptions& Station, TImageLock& Lock) {
    App.add_flag("--wait-start", Station.WaitStart,
                 "with --station: program each board when a line comes on standard input "
                 "(Enter, or a barcode scanner's line, which the record keeps as board_id), "
                 "instead of when it answers; for fixtures that change boards faster than a "
                 "removal can be seen");
    App.add_option("--stop-after-failures", Station.Pace.StopAfterFailures,
                   "with --station: stop a port after N failed runs in a row (a broken "
                   "fixture); 0 (default): never")
        ->option_text("N")
        ->check(CLI::Range(0, 1'000'000));
    App.add_option("--after", Station.After,
                   "run CMD after each programmed board (a test, a label printer) and keep its "
                   "exit code in the record (after_exit_code); CMD is split into words as a "
                   "shell splits them ('...' and \"...\" keep blanks) and started directly, "
                   "never through a shell; the record's fields are in its environment: "
                   "ZOV_PORT, ZOV_DEVICE, ZOV_BOARD_ID, ZOV_RESULT, ZOV_EXIT_CODE, "
                   "ZOV_DEVICE_VERSION, ZOV_RECORD_SENDS, ZOV_IMAGE_SHA256, ZOV_IMAGE_VERSION")
        ->option_text("CMD");
    App.add_option("--expect-sha256", Lock.Sha256,
                   "refuse, before any port opens, an image whose SHA-256 is not HEX (64 hex "
                   "digits): lock a line's station to its approved image")
        ->option_text("HEX")
        ->check(
            [](const std::string& Hex) -> std::string {
                // The check takes upper and lower case alike and the transform keeps the length,
                // so the result is the same whichever runs first.
                const bool ok = Hex.size() == 64 && std::all_of(Hex.begin(), Hex.end(), [](char C) {
                                    // The cast matters: isxdigit is undefined for a negative char,
                                    // which a non-ASCII byte can be.
                                    return std::isxdigit(static_cast<unsigned char>(C)) != 0;
                                });
                return ok ? std::string() : "a SHA-256 is 64 hex digits";
            },
            "HEX")
        ->transform([](std::string Hex) {
            std::transform(Hex.begin(), Hex.end(), Hex.begin(),
                           [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
            return Hex;
        });
    App.add_option("--expect-version", Lock.Version,
                   "refuse, before any port opens, an image of another version (its version "
                   "text, e.g. \"2.05 PL\", or its number, e.g. 2.05)")
        ->option_text("VERSION");
}

std::string ImageLockRefusal(const TImageLock& Lock, std::size_t Size, const std::string& Sha256,
                             const std::string& VersionText) {
    // Comes before the lock tests, so the limit holds even when both lock fields are empty.
    if (Size > kMaxInputFileBytes) {
        return "it is larger than " + std::to_string(kMaxInputFileBytes / (1024 * 1024)) +
               " MiB, the limit of every input file";
    }
    // An exact text comparison: the caller must pass Sha256 in lower case, since only the lock's
    // side was lowered.
    if (!Lock.Sha256.empty() && Lock.Sha256 != Sha256) {
        return "its SHA-256 is " + Sha256 + ", not the expected " + Lock.Sha256;
    }
    // The text before the first blank: "2.05 PL" gives "2.05". Without a blank, find returns npos
    // and the whole text is kept.
    const std::string number = VersionText.substr(0, VersionText.find(' '));
    // A lock of "2.05" accepts "2.05 PL" and "2.05 K", a lock of "2.05 PL" only that exact text.
    if (!Lock.Version.empty() && Lock.Version != VersionText && Lock.Version != number) {
        return "its version is " + VersionText + ", not the expected " + Lock.Version;
    }
    return {};
}

bool ColourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    return StdoutIsTerminal() && (noColour == nullptr || *noColour == '\0');
}

}  // namespace zov
