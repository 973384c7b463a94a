// POSIX: file names are bytes, and UTF-8 already.
#include "image/utf8_files.h"

namespace zov {

std::FILE* OpenUtf8File(const std::string& Utf8, const char* Mode) {
    return std::fopen(Utf8.c_str(), Mode);
}

}  // namespace zov
