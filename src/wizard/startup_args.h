// The command line of start-up: P= picks the image file, C= is accepted and unused.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zov {

struct TStartupArgs {
    std::string ImagePath;             // the last usable P= value; empty: the embedded image
    std::vector<std::string> Ignored;  // arguments dropped without effect, in order
    std::vector<std::string> Missing;  // values of P= arguments naming no file, in order
};

using TFileExists = std::function<bool(const std::string&)>;

// Arguments exclude the program's own path. A P= value is used only when Exists says
// the file is there; only the prefix's letter case is ignored.
TStartupArgs ReadStartupArgs(const std::vector<std::string>& Arguments, const TFileExists& Exists);

// Argv[1..Argc-1] as texts.
std::vector<std::string> ArgumentsOf(int Argc, const char* const* Argv);

// The C= rule: a whole number above 0 (an optional plus sign, decimal digits, 32-bit).
bool IsWholeNumberAboveZero(const std::string& Text);

}  // namespace zov
