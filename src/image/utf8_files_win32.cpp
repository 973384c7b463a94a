// Windows: file names through the UTF-16 calls.
#include <windows.h>

#include <cerrno>

#include "image/utf8_files.h"

namespace zov {

std::FILE* OpenUtf8File(const std::string& Utf8, const char* Mode) {
    const std::string NarrowMode(Mode);
    const std::wstring WideMode(NarrowMode.begin(), NarrowMode.end());
    std::FILE* File = ::_wfopen(PathFromUtf8(Utf8).c_str(), WideMode.c_str());
    // The C library calls a file that another program holds open "no permission"; it is
    // in use, which its user can end.
    if (File == nullptr &&
        (::GetLastError() == ERROR_SHARING_VIOLATION || ::GetLastError() == ERROR_LOCK_VIOLATION)) {
        errno = EBUSY;
    }
    return File;
}

}  // namespace zov
