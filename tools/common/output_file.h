// Files that the tools write where a user's -o (or --dump, --report) says: whole or not
// at all, and never through anything but a regular file.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace zov {

// The name that means standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Why nothing can be written at Path, or nullopt when it can: a target that exists must be
// a regular file (a symbolic link to one is followed) in a folder we may write to.
std::optional<std::string> OutputFileProblem(const std::string& Path);

// Writes Bytes to a fresh temporary file made exclusively beside the target and renames it
// over the target, so a reader never sees half a file and no file of the user's is touched
// on the way; an existing target keeps its permission bits. "-" writes to Stdout instead.
// Throws std::runtime_error naming the path and the cause; nothing is left behind then.
void WriteOutputFile(const std::string& Path, std::string_view Bytes, std::ostream& Stdout);

}  // namespace zov
