// The about window's text: the image's version, build date and source, and the loader.
#pragma once

#include <string>
#include <vector>

#include "image/firmware.h"

namespace zov {

inline constexpr const char* kLoaderVersionLine = "Loader   v.1.0d PL";

// Two lines for the embedded image, three for a file (its path in the middle); UTF-8.
std::vector<std::string> AboutLines(const THeaderInfo& Header);

}  // namespace zov
