/*
 * Formats bytes for the log; HexText calls ByteToHexText for each byte it keeps.
 */
#include "text/hex_text.h"

#include <algorithm>

namespace zov {

namespace {

constexpr std::uint16_t kMaxHexBytes = 32768;

}  // namespace

std::string HexText(const std::uint8_t* Bytes, std::uint32_t Count) {
    // The reduction comes before the cap: 65537 gives 1 byte and 65536 none, while 40000 is cut to
    // 32768.
    const auto count16 = static_cast<std::uint16_t>(Count & 0xFFFF);
    const std::uint16_t count = std::min(count16, kMaxHexBytes);
    std::string text;
    text.reserve(count * 3u);
    for (std::uint16_t i = 0; i < count; ++i) {
        text += ByteToHexText(Bytes[i]);
        text += ' ';
    }
    return text;
}

std::string ByteToHexText(std::uint32_t Value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Runs at least once, so 0 gives a digit and ends up as "00". Digits come out lowest first,
    // hence the insertion at the front.
    do {
        text.insert(text.begin(), kDigits[Value & 0x0F]);
        Value >>= 4;
    } while (Value != 0);
    if (text.size() % 2 != 0) {
        text.insert(text.begin(), '0');
    }
    return text;
}

}  // namespace zov
