#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/append_file.h"
#include "common/output_target.h"

namespace zov {

TAppendFile::TAppendFile(const std::string& Path) : FPath(Path) {
    std::string problem = TargetProblem(Path);
    if (problem.empty()) {
        // O_NONBLOCK: a FIFO put in its place meanwhile must not hang the open; it is
        // refused below like any other file that is not regular.
        const int fd = ::open(
            Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
        struct stat file {};
        if (fd < 0) {
            problem = std::strerror(errno);
        } else if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
            ::close(fd);
            problem = "it exists and is not a regular file";
        } else {
            FHandle = fd;
        }
    }
    if (!problem.empty()) {
        throw std::runtime_error("cannot write " + Path + ": " + problem);
    }
}

TAppendFile::~TAppendFile() {
    if (FHandle >= 0) {
        ::close(static_cast<int>(FHandle));
    }
}

std::string TAppendFile::Append(std::string_view Line) {
    const int fd = static_cast<int>(FHandle);
    ssize_t written = -1;
    do {
        written = ::write(fd, Line.data(), Line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        return std::strerror(errno);
    }
    if (static_cast<std::size_t>(written) < Line.size()) {
        const int error = errno != 0 ? errno : ENOSPC;
        // Ours is the last piece of the file unless another writer came after it.
        struct stat file {};
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (::fstat(fd, &file) == 0 && end == file.st_size && end >= written) {
            if (::ftruncate(fd, end - written) != 0) {
                return "the line was written in part and could not be cut off";
            }
        }
        return std::string("the line was written in part: ") + std::strerror(error);
    }
    if (::fsync(fd) != 0) {
        return std::strerror(errno);
    }
    return {};
}

}  // namespace zov
