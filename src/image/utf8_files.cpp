/*
 * Builds paths from UTF-8 bytes, and an argv-style pointer array over strings the object itself
 * owns.
 */
#include "image/utf8_files.h"

namespace zov {

std::filesystem::path PathFromUtf8(const std::string& Utf8) {
    return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

TUtf8Arguments::TUtf8Arguments(int Argc, char** Argv) : FTexts(ArgumentTexts(Argc, Argv)) {
    for (auto& Text : FTexts) {
        FPointers.push_back(Text.data());
    }
}

}  // namespace zov
