// What every tool's command line does alike, as users of such tools expect: a version
// flag that prints "NAME VERSION", and CLI11's own errors starting with the tool's name.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace zov {

// VersionFlags: CLI11's names for the version flag ("-V,--version"); empty for none.
void ToolConventions(CLI::App& App, const std::string& Tool,
                     const std::string& VersionFlags = "-V,--version");

// "zovflash 1.0.0".
std::string ToolVersion(const std::string& Tool);

}  // namespace zov
