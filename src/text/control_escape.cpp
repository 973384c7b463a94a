/*
 * Copies the text byte by byte, replacing control characters on the way.
 */
#include "text/control_escape.h"

namespace zov {

std::string EscapeControls(std::string_view Text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(Text.size());
    for (const char c : Text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the < 0x20 test
        // and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace zov
