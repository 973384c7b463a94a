// File names are UTF-8 throughout the programs; these turn them into what the system
// opens, so that a Polish file name works on Windows too, where the narrow calls speak the
// system's code page instead.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace zov {

std::filesystem::path PathFromUtf8(const std::string& Utf8);

// std::fopen of a UTF-8 name; null with errno set on failure.
std::FILE* OpenUtf8File(const std::string& Utf8, const char* Mode);

}  // namespace zov
