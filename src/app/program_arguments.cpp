/*
 * Keeps the argument strings and an array of pointers into them, so FTexts must stay unchanged
 * while Argv is in use.
 */
#include "app/program_arguments.h"

namespace zov {

TUtf8Arguments::TUtf8Arguments(int Argc, char** Argv) : FTexts(ArgumentTexts(Argc, Argv)) {
    for (auto& text : FTexts) {
        FPointers.push_back(text.data());
    }
}

}  // namespace zov
