#include "text/number_text.h"

#include <charconv>
#include <cmath>

namespace zov {

std::optional<std::uint64_t> ReadWholeNumber(std::string_view Text, std::uint64_t Max) {
    int base = 10;
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        base = 16;
        Text.remove_prefix(2);
    } else if (Text.size() > 1 && Text[0] == '0') {
        return std::nullopt;
    }
    // from_chars takes no sign, blank or prefix of its own.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value, base);
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() || value > Max) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> ReadSecondsAsMs(std::string_view Text, std::uint32_t MaxMs) {
    // from_chars reads "nan" and "inf" too; neither is a time.
    double seconds = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), seconds);
    if (Text.empty() || Text[0] == '-' || error != std::errc() ||
        end != Text.data() + Text.size() || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    const double milliseconds = seconds * 1000;
    if ((milliseconds != 0 && milliseconds < 1) || milliseconds > MaxMs) {
        return std::nullopt;
    }
    // 1.001 s is 1000.9999... ms in binary: rounded, not cut.
    return static_cast<std::uint32_t>(std::llround(milliseconds));
}

}  // namespace zov
