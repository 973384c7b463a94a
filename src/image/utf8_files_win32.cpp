// Windows: file names through the UTF-16 calls.
#include <windows.h>

#include "image/utf8_files.h"

namespace zov {

std::FILE* OpenUtf8File(const std::string& Utf8, const char* Mode) {
    const std::string NarrowMode(Mode);
    const std::wstring WideMode(NarrowMode.begin(), NarrowMode.end());
    return ::_wfopen(PathFromUtf8(Utf8).c_str(), WideMode.c_str());
}

}  // namespace zov
