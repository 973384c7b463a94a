// Output files of the tools: written whole or not at all.
#pragma once

#include <string>

namespace zov {

// Writes Text to a temporary file beside Path and renames it over Path, so a reader
// never sees half a file. Throws std::runtime_error naming the path and the cause.
void WriteOutputFile(const std::string& Path, const std::string& Text);

// Whether a file can be created at Path (its folder exists and is writable).
bool CanCreateFile(const std::string& Path);

}  // namespace zov
