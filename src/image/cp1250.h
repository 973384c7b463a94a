// The container's texts are Windows-1250; everything we show is UTF-8.
#pragma once

#include <optional>
#include <string>

namespace zov {

// Bytes 0x00-0x7F are ASCII; the five bytes that Windows-1250 leaves undefined
// become U+FFFD, so the result is always valid UTF-8.
std::string Cp1250ToUtf8(const std::string& Text);

// None when Text is not valid UTF-8 or holds a character Windows-1250 lacks.
std::optional<std::string> Utf8ToCp1250(const std::string& Text);

}  // namespace zov
