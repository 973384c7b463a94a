// Windows: an append-only handle, so that every write lands at the end of the file.
#include <windows.h>

#include <stdexcept>

#include "common/append_file.h"
#include "common/output_target.h"
#include "image/utf8_files.h"

namespace zov {

TAppendFile::TAppendFile(const std::string& Path) : FPath(Path) {
    std::string problem = TargetProblem(Path);
    if (problem.empty()) {
        // With append access alone, the system puts each write at the current end of the file,
        // even when other processes append too; sharing for writing lets them open it. OPEN_ALWAYS
        // keeps the content of an existing file.
        const HANDLE file = ::CreateFileW(PathFromUtf8(Path).c_str(), FILE_APPEND_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            problem = "error " + std::to_string(::GetLastError());
        } else if (::GetFileType(file) != FILE_TYPE_DISK) {
            ::CloseHandle(file);
            // The handle is closed by hand above because the destructor does not run for an object
            // whose constructor throws.
            problem = "it exists and is not a regular file";
        } else {
            FHandle = reinterpret_cast<std::intptr_t>(file);
        }
    }
    if (!problem.empty()) {
        throw std::runtime_error("cannot write " + Path + ": " + problem);
    }
}

TAppendFile::~TAppendFile() {
    // -1 is both the field's initial value and INVALID_HANDLE_VALUE.
    if (FHandle != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    }
}

std::string TAppendFile::Append(std::string_view Line) {
    const HANDLE file = reinterpret_cast<HANDLE>(FHandle);
    DWORD written = 0;
    if (!::WriteFile(file, Line.data(), static_cast<DWORD>(Line.size()), &written, nullptr)) {
        return "error " + std::to_string(::GetLastError());
    }
    if (written < Line.size()) {
        return "the line was written in part";
    }
    // WriteFile may return while the data is still in the system's cache, so success is reported
    // only after the flush.
    if (!::FlushFileBuffers(file)) {
        return "error " + std::to_string(::GetLastError());
    }
    return {};
}

}  // namespace zov
