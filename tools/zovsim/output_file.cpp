/*
 * Puts a text in place through a temporary file and a rename, and tells beforehand whether a path
 * looks writable. The two functions share no state, and the early answer is no promise: the write
 * can still fail and then throws.
 */
#include "zovsim/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zov {

void WriteOutputFile(const std::string& Path, const std::string& Text) {
    const std::string temporary = Path + ".tmp" + std::to_string(getpid());
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Text;
        out.flush();
        if (!out) {
            // The cause is taken before the cleanup, because remove may change errno.
            const std::string why = std::strerror(errno);
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write " + Path + ": " + why);
        }
    }
    if (std::rename(temporary.c_str(), Path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + Path + ": " + why);
    }
}

// A bare file name has an empty parent and is looked up in the current directory. An existing
// directory at Path is refused.
bool CanCreateFile(const std::string& Path) {
    std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0 &&
           !std::filesystem::is_directory(Path, error);
}

}  // namespace zov
