// Texts from a file, made safe to print: a header's version text may hold any byte, and
// an ESC sequence printed raw would drive the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace zov {

// Each control character (0x00 to 0x1F and 0x7F) as \x and two lower-case hex digits,
// "\x1b" for ESC; every other byte, UTF-8 sequences included, stays as it is.
std::string EscapeControls(std::string_view Text);

}  // namespace zov
