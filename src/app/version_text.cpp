/*
 * Converts the image header's Version between its raw bytes and the forms people read or type. The
 * display text and the number are picked out by position and tolerate short input, whereas a typed
 * version is checked strictly and refused by exception.
 */
#include "app/version_text.h"

#include <optional>

#include "image/container_format.h"
#include "image/cp1250.h"

namespace zov {

namespace {

// Character at Position (from 1), or nothing past the end.
std::string At(const std::string& Text, std::size_t Position) {
    // Position must be at least 1: with 0 the subtraction wraps and substr throws.
    return Position <= Text.size() ? Text.substr(Position - 1, 1) : std::string();
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

std::int32_t DigitAt(const std::string& Text, std::size_t Position) {
    const std::string c = At(Text, Position);
    return c.size() == 1 && IsDigit(c[0]) ? c[0] - '0' : 0;
}

}  // namespace

std::string ImageVersionText(const std::string& Version) {
    // Position 4 is skipped: "205 PL" gives "2.05 PL", and "205" gives "2.05 " with the blank left
    // at the end.
    const std::string text = At(Version, 1) + "." + At(Version, 2) + At(Version, 3) + " " +
                             At(Version, 5) + At(Version, 6);
    return Cp1250ToUtf8(text);
}

std::string WindowTitle(const std::string& ImageVersionText) {
    return std::string(kTitleBase) + " " + ImageVersionText;
}

std::int32_t ImageVersionNumberOf(const std::string& Version) {
    // "2x5" gives 205 just as "205" does; only VersionReadsAsDigits tells them apart.
    return DigitAt(Version, 1) * 100 + DigitAt(Version, 2) * 10 + DigitAt(Version, 3);
}

bool VersionReadsAsDigits(const std::string& Version) {
    return Version.size() >= 3 && IsDigit(Version[0]) && IsDigit(Version[1]) && IsDigit(Version[2]);
}

std::string HeaderVersionOf(const std::string& Typed) {
    const std::optional<std::string> bytes = Utf8ToCp1250(Typed);
    // Counted in Windows-1250, where a Polish letter is one byte and not the two of UTF-8.
    if (bytes && bytes->size() > kVersionSize) {
        throw std::invalid_argument("version text is longer than 10 bytes");
    }
    // "2.05" and "2.05 PL": the programmer's own form, the full stop dropped.
    const bool shownForm = Typed.size() >= 4 && IsDigit(Typed[0]) && Typed[1] == '.' &&
                           IsDigit(Typed[2]) && IsDigit(Typed[3]);
    const std::string header = shownForm ? Typed.substr(0, 1) + Typed.substr(2) : Typed;
    // A blank with nothing after it is refused: "205 " fits neither case.
    const bool tailAfterBlank = header.size() == 3 || (header.size() > 4 && header[3] == ' ');
    if (!VersionReadsAsDigits(header) || !tailAfterBlank) {
        throw std::invalid_argument(
            "version \"" + Typed +
            "\": type it as the programmer shows it, a digit, a full stop and two digits, "
            "then optionally a blank and a suffix (\"2.05\", \"2.05 PL\"), or as the header "
            "holds it (\"205 PL\")");
    }
    // The programmer shows two characters after the blank; more would be cut unseen.
    const std::size_t shownBytes = bytes ? bytes->size() - 1 : header.size();
    // "2.05 PL" is 7 bytes, 6 without the full stop, and passes; "2.05 PLX" leaves 7 and is
    // refused.
    if (shownForm && shownBytes > 6) {
        throw std::invalid_argument("version \"" + Typed +
                                    "\": the programmer shows only two characters after the "
                                    "blank (\"2.05 PL\")");
    }
    return header;
}

bool KindCodeAccepted(const std::string& KindCode) {
    return KindCode == "00";
}

}  // namespace zov
