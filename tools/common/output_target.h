// What each system does for an output file that is not standard output.
#pragma once

#include <string>
#include <string_view>

namespace zov {

// Why Path may not be written; empty when it may.
std::string TargetProblem(const std::string& Path);

// Writes Bytes to a fresh file of our own beside the target and renames it over the
// target; the reason when that fails (nothing is left behind), empty when done.
std::string WriteThroughFreshFile(const std::string& Path, std::string_view Bytes);

}  // namespace zov
