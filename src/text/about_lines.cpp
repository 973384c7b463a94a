/*
 * Builds the lines in one helper; the two AboutLines differ only in how the date is formatted, by
 * the user's settings or a named locale.
 */
#include "text/about_lines.h"

#include "image/cp1250.h"
#include "text/date_text.h"

namespace zov {

namespace {

std::vector<std::string> LinesWithDate(const THeaderInfo& Header, const std::string& Date) {
    const bool fromFile = Header.Source == TImageSource::srcFile;
    std::vector<std::string> lines;
    // Version is converted from CP1250, while FilePath goes in as it is.
    lines.push_back("Firmware v." + Cp1250ToUtf8(Header.Version) + "  " + Date +
                    (fromFile ? " (File)" : " (Memory)"));
    if (fromFile) {
        lines.push_back(Header.FilePath);
    }
    lines.push_back(kLoaderVersionLine);
    return lines;
}

// A build time that BuildTimeSeconds cannot read counts as 0 seconds and so shows as 1970-01-01 in
// the chosen format.
double BuildDay(const THeaderInfo& Header) {
    return UnixToDateTime(BuildTimeSeconds(Header.BuildTime));
}

}  // namespace

std::vector<std::string> AboutLines(const THeaderInfo& Header) {
    return LinesWithDate(Header, UserShortDateText(BuildDay(Header)));
}

std::vector<std::string> AboutLines(const THeaderInfo& Header, const std::string& TimeLocale) {
    return LinesWithDate(Header, ShortDateText(BuildDay(Header), TimeLocale));
}

}  // namespace zov
