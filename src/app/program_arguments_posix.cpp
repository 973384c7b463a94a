// POSIX: arguments are bytes, and UTF-8 already.
#include "app/program_arguments.h"

namespace zov {

std::vector<std::string> ArgumentTexts(int Argc, char** Argv) {
    return std::vector<std::string>(Argv, Argv + Argc);
}

}  // namespace zov
