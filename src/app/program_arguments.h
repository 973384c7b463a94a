// The arguments of every program entry in UTF-8: on Windows taken from the UTF-16 command
// line (argv holds them in the code page, where a character outside it is lost), elsewhere
// argv as it is.
#pragma once

#include <string>
#include <vector>

namespace zov {

// The arguments as the system gives them, in UTF-8.
std::vector<std::string> ArgumentTexts(int Argc, char** Argv);

// The same as an argc and argv for a command-line parser.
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
