// Windows: an append-only handle, so that every write lands at the end of the file.
#include <windows.h>

#include <stdexcept>

#include "common/append_file.h"
#include "common/output_target.h"
#include "image/utf8_files.h"

namespace zov {

namespace {

// Gives the handle as an integer, or -1 with Problem filled. Success leaves Problem untouched, and
// the constructor relies on that: it tests the text, not the handle.
std::intptr_t OpenForAppend(const std::string& Path, std::string& Problem) {
    // FILE_SHARE_DELETE lets a rotation rename or remove the file while it is open here; without
    // it the rename would fail for as long as this object lives.
    const HANDLE file = ::CreateFileW(PathFromUtf8(Path).c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Problem = "error " + std::to_string(::GetLastError());
        return -1;
    }
    // Opening a device such as NUL succeeds too, so the kind is checked on the handle itself.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        Problem = "it exists and is not a regular file";
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(file);
}

// Path still leads to the file open on Handle (not renamed away by a rotation, not
// removed): the same volume and file index.
bool StillLeadsTo(const std::string& Path, HANDLE Handle) {
    // Access 0 asks for the file's attributes only, and OPEN_EXISTING keeps the check from
    // creating the file it looks for.
    const HANDLE named = ::CreateFileW(PathFromUtf8(Path).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Any failure to open counts as a lost path: Append then reopens, and the caller gets that
    // attempt's error.
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    BY_HANDLE_FILE_INFORMATION openInfo{};
    const bool same = ::GetFileInformationByHandle(named, &namedInfo) &&
                      ::GetFileInformationByHandle(Handle, &openInfo) &&
                      namedInfo.dwVolumeSerialNumber == openInfo.dwVolumeSerialNumber &&
                      namedInfo.nFileIndexHigh == openInfo.nFileIndexHigh &&
                      namedInfo.nFileIndexLow == openInfo.nFileIndexLow;
    ::CloseHandle(named);
    return same;
}

}  // namespace

TAppendFile::TAppendFile(const std::string& Path, TFileSync Sync) : FPath(Path), FSync(Sync) {
    std::string problem = TargetProblem(Path);
    if (problem.empty()) {
        FHandle = OpenForAppend(Path, problem);
    }
    // A throw here skips the destructor, but FHandle is still -1, so no handle leaks.
    if (!problem.empty()) {
        throw std::runtime_error("cannot write " + Path + ": " + problem);
    }
    if (!FSync) {
        FSync = [](std::intptr_t Handle) {
            return ::FlushFileBuffers(reinterpret_cast<HANDLE>(Handle)) != 0;
        };
    }
}

std::string TAppendFile::Reopen() {
    std::lock_guard lock(FLock);
    return ReopenLocked();
}

// The caller holds FLock. The mutex is not recursive, so Append must call this and not Reopen. The
// new file is opened before the old handle is closed, so a failure leaves FHandle usable.
std::string TAppendFile::ReopenLocked() {
    std::string problem;
    const std::intptr_t handle = OpenForAppend(FPath, problem);
    if (handle == -1) {
        return problem;
    }
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = handle;
    return {};
}

TAppendFile::~TAppendFile() {
    if (FHandle != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    }
}

std::string TAppendFile::Append(std::string_view Line) {
    // Held through the check, the write and the flush, so that a Reopen from another thread cannot
    // close the handle in between.
    std::lock_guard lock(FLock);
    // Rotated (renamed) or removed: the line goes under the name, in a file made anew.
    if (!StillLeadsTo(FPath, reinterpret_cast<HANDLE>(FHandle))) {
        const std::string problem = ReopenLocked();
        if (!problem.empty()) {
            return problem;
        }
    }
    const HANDLE file = reinterpret_cast<HANDLE>(FHandle);
    DWORD written = 0;
    if (!::WriteFile(file, Line.data(), static_cast<DWORD>(Line.size()), &written, nullptr)) {
        return "error " + std::to_string(::GetLastError());
    }
    if (written < Line.size()) {
        return "the line was written in part";
    }
    // On failure here the line is already in the file, so a caller that repeats the Append writes
    // it twice.
    if (!FSync(FHandle)) {
        return "error " + std::to_string(::GetLastError());
    }
    return {};
}

}  // namespace zov
