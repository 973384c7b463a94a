/*
 * Picks characters out of the header's version by position, through one helper that tolerates
 * short text, to build the shown text and the number.
 */
#include "app/version_text.h"

#include "image/cp1250.h"

namespace zov {

namespace {

// Character at Position (from 1), or nothing past the end.
std::string At(const std::string& text, std::size_t position) {
    // Position 0 would pass this check and wrap to a huge index, at which substr throws.
    return position <= text.size() ? text.substr(position - 1, 1) : std::string();
}

std::int32_t DigitAt(const std::string& text, std::size_t position) {
    const std::string c = At(text, position);
    return c.size() == 1 && c[0] >= '0' && c[0] <= '9' ? c[0] - '0' : 0;
}

}  // namespace

std::string ImageVersionText(const std::string& Version) {
    const std::string text = At(Version, 1) + "." + At(Version, 2) + At(Version, 3) + " " +
                             At(Version, 5) + At(Version, 6);
    // Converted only after the picking, while one byte is still one character.
    return Cp1250ToUtf8(text);
}

std::string WindowTitle(const std::string& ImageVersionText) {
    return std::string(kTitleBase) + " " + ImageVersionText;
}

std::int32_t ImageVersionNumberOf(const std::string& Version) {
    // "123xAB" gives 100 + 20 + 3 = 123, and "1x3" gives 103.
    return DigitAt(Version, 1) * 100 + DigitAt(Version, 2) * 10 + DigitAt(Version, 3);
}

bool KindCodeAccepted(const std::string& KindCode) {
    return KindCode == "00";
}

}  // namespace zov
