// What the tools' file tests look at in a file they had written: its text and its mode.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace zov::test {

inline std::string Content(const TTempDir& dir, const std::string& name) {
    const TBytes bytes = dir.Read(name);
    return std::string(bytes.begin(), bytes.end());
}

inline mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

}  // namespace zov::test
