// The command line of a station and of an image locked to one approval: the options, and
// the checks made before any port opens.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <optional>
#include <string>

#include "station_session.h"

namespace zov {

// The one image a line approved: its SHA-256 and its version text.
struct TImageLock {
    std::string Sha256;   // lower-case hex; empty: any
    std::string Version;  // "2.05 PL" or "2.05"; empty: any
};

void AddStationOptions(CLI::App& App, TStationOptions& Station, TImageLock& Lock);

// Why the loaded image (Size bytes, its SHA-256 and version text) may not be programmed:
// larger than an input file may be (the limit zovimg check holds to), or not the one the
// lock names. Empty when it may.
std::string ImageLockRefusal(const TImageLock& Lock, std::size_t Size, const std::string& Sha256,
                             const std::string& VersionText);

// The station's state words in colour: standard output is a terminal and NO_COLOR is not
// set (or empty).
bool ColourWanted();

}  // namespace zov
