// File names are UTF-8 throughout the programs; these turn them into what the system
// opens, so that a Polish file name works on Windows too, where the narrow calls speak the
// system's code page instead.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zov {

std::filesystem::path PathFromUtf8(const std::string& Utf8);

// std::fopen of a UTF-8 name; null with errno set on failure.
std::FILE* OpenUtf8File(const std::string& Utf8, const char* Mode);

// The program's arguments in UTF-8: on Windows taken from the UTF-16 command line (argv
// holds them in the code page, where a character outside it is lost), elsewhere argv.
// The arguments as the system gives them, in UTF-8.
std::vector<std::string> ArgumentTexts(int Argc, char** Argv);

class TUtf8Arguments {
  public:
    TUtf8Arguments(int Argc, char** Argv);
    int Argc() const { return static_cast<int>(FPointers.size()); }
    char** Argv() { return FPointers.data(); }

  private:
    std::vector<std::string> FTexts;
    std::vector<char*> FPointers;
};

}  // namespace zov
