/*
 * Keeps a symbolic link in the file system for as long as the object lives. The constructor builds
 * the link under a temporary name and renames it into place; the destructor reads it back and
 * removes it only if it still holds the stored target, so a link that another run has since
 * replaced stays.
 */
#include "zovsim/port_symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zov {

namespace {

std::string SystemText() {
    return std::strerror(errno);
}

}  // namespace

TPortSymlink::TPortSymlink(std::string LinkPath, std::string Target)
    : FLinkPath(std::move(LinkPath)), FTarget(std::move(Target)) {
    struct stat info {};
    // Uses lstat because stat would follow the link and judge its target.
    if (lstat(FLinkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        throw std::runtime_error(FLinkPath + " exists and is not a symbolic link");
    }
    // A link left by an earlier run is replaced in one step through a temporary name.
    const std::string temporary = FLinkPath + ".tmp" + std::to_string(getpid());
    if (symlink(FTarget.c_str(), temporary.c_str()) != 0) {
        throw std::runtime_error("cannot create the link " + FLinkPath + ": " + SystemText());
    }
    if (rename(temporary.c_str(), FLinkPath.c_str()) != 0) {
        const std::string why = SystemText();
        unlink(temporary.c_str());
        throw std::runtime_error("cannot create the link " + FLinkPath + ": " + why);
    }
}

TPortSymlink::~TPortSymlink() {
    // The spare bytes let a longer target show up as different instead of being cut to a false
    // match.
    std::vector<char> target(FTarget.size() + 2);
    const ssize_t length = readlink(FLinkPath.c_str(), target.data(), target.size());
    if (length >= 0 && std::string(target.data(), static_cast<std::size_t>(length)) == FTarget) {
        unlink(FLinkPath.c_str());
    }
}

}  // namespace zov
