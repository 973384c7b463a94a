#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/append_file.h"

namespace zov {

namespace {

// The descriptor of Path opened for appending, or -1 with Problem set. Only the file's
// own write permission counts: a line is appended, nothing is made beside it.
int OpenForAppend(const std::string& Path, std::string& Problem) {
    struct stat link {};
    struct stat target {};
    if (::lstat(Path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        ::stat(Path.c_str(), &target) != 0) {
        Problem = "a symbolic link to nothing";
        return -1;
    }
    // O_NONBLOCK: a FIFO put in its place meanwhile must not hang the open; it is
    // refused below like any other file that is not regular.
    const int fd = ::open(Path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    struct stat file {};
    if (fd < 0) {
        Problem = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        Problem = "it exists and is not a regular file";
        return -1;
    }
    return fd;
}

// Path still leads to the file open on Fd (not renamed away, not removed).
bool StillLeadsTo(const std::string& Path, int Fd) {
    struct stat named {};
    struct stat open {};
    return ::stat(Path.c_str(), &named) == 0 && ::fstat(Fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

TAppendFile::TAppendFile(const std::string& Path, TFileSync Sync) : FPath(Path), FSync(Sync) {
    std::string problem;
    FHandle = OpenForAppend(Path, problem);
    if (FHandle < 0) {
        throw std::runtime_error("cannot write " + Path + ": " + problem);
    }
    if (!FSync) {
        FSync = [](std::intptr_t Handle) { return ::fsync(static_cast<int>(Handle)) == 0; };
    }
}

TAppendFile::~TAppendFile() {
    if (FHandle >= 0) {
        ::close(static_cast<int>(FHandle));
    }
}

std::string TAppendFile::Reopen() {
    std::lock_guard lock(FLock);
    return ReopenLocked();
}

std::string TAppendFile::ReopenLocked() {
    std::string problem;
    const int fd = OpenForAppend(FPath, problem);
    if (fd < 0) {
        return problem;  // the old file stays open: a later append tries again
    }
    ::close(static_cast<int>(FHandle));
    FHandle = fd;
    return {};
}

std::string TAppendFile::Append(std::string_view Line) {
    std::lock_guard lock(FLock);
    // Rotated (renamed) or removed: the line goes under the name, in a file made anew.
    if (!StillLeadsTo(FPath, static_cast<int>(FHandle))) {
        const std::string problem = ReopenLocked();
        if (!problem.empty()) {
            return problem;
        }
    }
    const int fd = static_cast<int>(FHandle);
    std::size_t done = 0;
    int error = 0;
    while (done < Line.size()) {
        const ssize_t written = ::write(fd, Line.data() + done, Line.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // The rest's own refusal gives the reason: a full disk is ENOSPC here.
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    if (error != 0 && done == 0) {
        return std::strerror(error);
    }
    if (error != 0) {
        // Ours is the last piece of the file unless another writer came after it.
        struct stat file {};
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        const auto taken = static_cast<off_t>(done);
        if (::fstat(fd, &file) == 0 && end == file.st_size && end >= taken) {
            if (::ftruncate(fd, end - taken) != 0) {
                return "the line was written in part and could not be cut off";
            }
        }
        return std::string("the line was written in part: ") + std::strerror(error);
    }
    errno = 0;
    if (!FSync(FHandle)) {
        return std::strerror(errno != 0 ? errno : EIO);
    }
    return {};
}

}  // namespace zov
