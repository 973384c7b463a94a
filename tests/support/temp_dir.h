// A private scratch directory per test (named after it), removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/frames.h"

namespace zov::test {

// Owns one folder under the system's temporary directory. The path depends only on the process id
// and the test's name, so a test should hold one instance at a time: a second would empty the
// first one's folder.
class TTempDir {
  public:
    TTempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("zov-test-") + std::to_string(::getpid()) + "-" +
                           (info ? info->name() : "x");
        // Parameterized tests have names such as "ShowsTheDateAlone/0"; the slash would otherwise
        // make a nested folder.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        FPath = std::filesystem::temp_directory_path() / name;
        // Process ids come round again, so a run that was killed may have left a folder of this
        // name.
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TTempDir() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Root() const { return FPath; }
    std::string Path(const std::string& name) const { return (FPath / name).string(); }

    std::string Write(const std::string& name, const TBytes& bytes) const {
        const std::string path = Path(name);
        // The name may contain subfolders, which are made here.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, TBytes(text.begin(), text.end()));
    }

    TBytes Read(const std::string& name) const {
        // A file that cannot be opened reads as empty, not as an error.
        std::ifstream in(Path(name), std::ios::binary);
        return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path FPath;
};

}  // namespace zov::test
