// What start-up derives from the image header's Version and KindCode.
//
// Version is the header's raw Windows-1250 text, read by character position from 1.
// A Version shorter than six characters is not refused: a missing position adds
// nothing to the text and counts 0 in the number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zov {

// "%s.%s%s %s%s" of positions 1, 2, 3, 5 and 6, as UTF-8: "123xAB" gives "1.23 AB".
std::string ImageVersionText(const std::string& Version);

// "Program urządzenia ZOV-100  " (two blanks) followed by the image version text.
std::string WindowTitle(const std::string& ImageVersionText);

// Digits of positions 1 to 3 as hundreds, tens and units; a non-digit counts 0.
std::int32_t ImageVersionNumberOf(const std::string& Version);

// Whether positions 1 to 3 are digits, the only version the programmer reads a number
// from and shows as "2.05 PL".
bool VersionReadsAsDigits(const std::string& Version);

// The header form of a version typed as the programmer shows it ("2.05", "2.05 PL") or as
// the header holds it ("205", "205 PL"): three digits, then optionally a blank and what
// follows, both UTF-8. Throws std::invalid_argument saying what to type for anything else.
std::string HeaderVersionOf(const std::string& Typed);

// Start-up runs only with the kind code "00".
bool KindCodeAccepted(const std::string& KindCode);

inline constexpr const char* kTitleBase = "Program urządzenia ZOV-100 ";

}  // namespace zov
