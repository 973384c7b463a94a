// The programs' texts are UTF-8; the windows speak UTF-16 through the W calls, so that the
// Polish letters show whatever the system's code page.
#pragma once

#include <string>

namespace zov {

std::wstring WideText(const std::string& Utf8);
std::string Utf8Text(const std::wstring& Wide);

}  // namespace zov
