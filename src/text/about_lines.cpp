/*
 * Builds the lines in the order they are shown, passing the build time text through the date_text
 * functions: text to seconds, seconds to day number, day number to date.
 */
#include "text/about_lines.h"

#include "image/cp1250.h"
#include "text/date_text.h"

namespace zov {

std::vector<std::string> AboutLines(const THeaderInfo& Header) {
    return AboutLines(Header, UserTimeLocale());
}

std::vector<std::string> AboutLines(const THeaderInfo& Header, const std::string& TimeLocale) {
    const bool fromFile = Header.Source == TImageSource::srcFile;
    // A build time that is no number counts as 0 seconds and so shows as 1 January 1970.
    const std::string date =
        ShortDateText(UnixToDateTime(BuildTimeSeconds(Header.BuildTime)), TimeLocale);
    std::vector<std::string> lines;
    lines.push_back("Firmware v." + Cp1250ToUtf8(Header.Version) + "  " + date +
                    (fromFile ? " (File)" : " (Memory)"));
    if (fromFile) {
        lines.push_back(Header.FilePath);
    }
    lines.push_back(kLoaderVersionLine);
    return lines;
}

}  // namespace zov
