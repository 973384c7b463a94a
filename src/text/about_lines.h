// The about window's text: the image's version, build date and source, and the loader.
#pragma once

#include <string>
#include <vector>

#include "image/firmware.h"

namespace zov {

inline constexpr const char* kLoaderVersionLine = "Loader   v.1.0d PL";

// Two lines for the embedded image, three for a file (its path in the middle); UTF-8. The
// build date in the short date format of TimeLocale (see ShortDateText), or when it is not
// given in the user's own (UserShortDateText).
std::vector<std::string> AboutLines(const THeaderInfo& Header);
std::vector<std::string> AboutLines(const THeaderInfo& Header, const std::string& TimeLocale);

}  // namespace zov
