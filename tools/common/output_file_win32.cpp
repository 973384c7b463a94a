// Windows: the same rules through the UTF-16 file calls, so that any file name works.
#include <windows.h>

#include <filesystem>

#include "common/output_target.h"
#include "image/utf8_files.h"

namespace zov {

namespace {

namespace fs = std::filesystem;

// Where the bytes really go (a symbolic link is followed), or why nothing may go there.
struct TTarget {
    fs::path File;
    std::string Problem;
};

// Follows a link to its file and checks the folder, filling Problem at the first refusal. File is
// what the later move replaces.
TTarget ResolveTarget(const std::string& Path) {
    TTarget Target;
    const fs::path Given = PathFromUtf8(Path);
    std::error_code Error;
    // symlink_status does not follow a link, so a link with a missing file still exists here and
    // is refused below, while a free name is accepted as a new file.
    const fs::file_status Link = fs::symlink_status(Given, Error);
    if (!fs::exists(Link)) {
        Target.File = Given;
    } else {
        const fs::file_status File = fs::status(Given, Error);
        if (!fs::exists(File)) {
            Target.Problem = "a symbolic link to nothing";
            return Target;
        }
        if (!fs::is_regular_file(File)) {
            Target.Problem = "it exists and is not a regular file";
            return Target;
        }
        // For a link the real path is needed, since a move onto the link's own name would replace
        // the link.
        Target.File = fs::is_symlink(Link) ? fs::canonical(Given, Error) : Given;
        if (Error) {
            Target.Problem = Error.message();
            return Target;
        }
    }
    fs::path Folder = Target.File.parent_path();
    // A bare file name has an empty parent, which stands for the current folder.
    if (Folder.empty()) {
        Folder = ".";
    }
    if (!fs::is_directory(Folder, Error)) {
        Target.Problem = "no folder " + Folder.string();
    }
    return Target;
}

std::string SystemText(DWORD Error) {
    return "error " + std::to_string(Error);
}

}  // namespace

std::string TargetProblem(const std::string& Path) {
    return ResolveTarget(Path).Problem;
}

std::string WriteThroughFreshFile(const std::string& Path, std::string_view Bytes) {
    const TTarget Target = ResolveTarget(Path);
    if (!Target.Problem.empty()) {
        return Target.Problem;
    }
    // A fresh file of our own beside the target (CREATE_NEW never opens an existing one).
    fs::path Temporary;
    HANDLE File = INVALID_HANDLE_VALUE;
    // Tries out.bin.1234-0.tmp, then out.bin.1234-1.tmp and so on, where 1234 is the process id. A
    // name already taken leads to the next attempt, up to number 101; a different error ends the
    // search at once.
    for (unsigned Attempt = 0; File == INVALID_HANDLE_VALUE; ++Attempt) {
        Temporary = Target.File;
        Temporary += L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                     std::to_wstring(Attempt) + L".tmp";
        // A share mode of 0 keeps others from opening the file until it is complete and closed.
        File = ::CreateFileW(Temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (File == INVALID_HANDLE_VALUE &&
            (::GetLastError() != ERROR_FILE_EXISTS || Attempt > 100)) {
            return SystemText(::GetLastError());
        }
    }
    bool Written = true;
    for (std::string_view Left = Bytes; Written && !Left.empty();) {
        DWORD Done = 0;
        // WriteFile takes a 32-bit count, so the bytes go in pieces of at most 1 MiB: 2.5 MiB
        // takes three full writes.
        const DWORD Chunk = static_cast<DWORD>(std::min<std::size_t>(Left.size(), 1 << 20));
        // A success that wrote nothing counts as a failure, or the loop would never end.
        Written = ::WriteFile(File, Left.data(), Chunk, &Done, nullptr) && Done > 0;
        Left.remove_prefix(Done);
    }
    // Read before CloseHandle can replace it, and used just when a write failed. The handle must
    // be closed before the file is deleted or moved, because it was opened without sharing.
    const DWORD WriteError = ::GetLastError();
    ::CloseHandle(File);
    if (!Written) {
        ::DeleteFileW(Temporary.c_str());
        return SystemText(WriteError);
    }
    // Without MOVEFILE_REPLACE_EXISTING an existing target would make the move fail.
    // MOVEFILE_WRITE_THROUGH holds the return back until the move has reached the disk.
    if (!::MoveFileExW(Temporary.c_str(), Target.File.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Saved first, since DeleteFileW may set a code of its own.
        const DWORD Error = ::GetLastError();
        ::DeleteFileW(Temporary.c_str());
        return SystemText(Error);
    }
    return {};
}

}  // namespace zov
