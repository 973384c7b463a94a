#include "common/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace zov {

namespace {

std::string SystemText(int Error) {
    return std::strerror(Error);
}

// Where the bytes really go: a symbolic link is followed to the file it names, so the
// link stays and its file gets the new content. Empty with Problem set when refused.
struct TTarget {
    std::filesystem::path File;
    // Empty when the target does not exist yet; the new file's mode then comes from the umask.
    std::optional<mode_t> Mode;  // of an existing target
    std::string Problem;
};

TTarget ResolveTarget(const std::string& Path) {
    TTarget target;
    struct stat link {};
    if (::lstat(Path.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            target.Problem = SystemText(errno);
            return target;
        }
        target.File = Path;
    } else {
        struct stat file {};
        if (::stat(Path.c_str(), &file) != 0) {
            target.Problem =
                S_ISLNK(link.st_mode) ? "a symbolic link to nothing" : SystemText(errno);
            return target;
        }
        if (!S_ISREG(file.st_mode)) {
            target.Problem = "it exists and is not a regular file";
            return target;
        }
        std::error_code error;
        target.File = S_ISLNK(link.st_mode) ? std::filesystem::canonical(Path, error)
                                            : std::filesystem::path(Path);
        if (error) {
            target.Problem = error.message();
            return target;
        }
        target.Mode = file.st_mode & 07777;
    }
    std::filesystem::path folder = target.File.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        target.Problem = "no folder " + folder.string();
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        target.Problem = "no permission to write in " + folder.string();
    }
    return target;
}

// The mode a new file gets from open(0666): the umask, read without changing it.
mode_t NewFileMode() {
    // Used where /proc/self/status is absent or has no Umask line.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            // The octal digits start after the six characters of "Umask:", and strtoul skips the
            // blank before them. A mask of 0022 leaves 0644 of 0666.
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string TargetProblem(const std::string& Path) {
    return ResolveTarget(Path).Problem;
}

std::string WriteThroughFreshFile(const std::string& Path, std::string_view Bytes) {
    const TTarget target = ResolveTarget(Path);
    if (!target.Problem.empty()) {
        return target.Problem;
    }
    // A name of our own, made exclusively: nothing planted under it is ever followed.
    std::filesystem::path folder = target.File.parent_path();
    // mkstemp overwrites the six X in this string, so afterwards it holds the real name, for
    // out.bin something like .out.bin.a1B2c3. Being in the same folder keeps the rename within one
    // file system.
    std::string temporary = (folder / ("." + target.File.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return SystemText(errno);
    }
    int error = 0;
    if (!WriteAll(fd, Bytes)) {
        // A write that returns 0 need not set errno, so EIO stands in when there is no code; 0
        // would count as success below.
        error = errno != 0 ? errno : EIO;
    } else if (::fchmod(fd, target.Mode.value_or(NewFileMode())) != 0 || ::fsync(fd) != 0) {
        error = errno;
    }
    // close may be the first to report a failed write. An earlier error is kept, as it is nearer
    // to the cause.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.File.c_str()) != 0) {
        error = errno;
    }
    // The code was saved at each step because unlink may change errno.
    if (error != 0) {
        ::unlink(temporary.c_str());
        return SystemText(error);
    }
    return {};
}

}  // namespace zov
