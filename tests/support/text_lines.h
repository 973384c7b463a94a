// What a program wrote, taken line by line, as the end-to-end tests read it.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace zov::test {

inline std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// How many lines of Screen contain Text.
inline std::size_t LinesWith(const std::string& Screen, const std::string& Text) {
    std::size_t count = 0;
    for (const std::string& line : Lines(Screen)) {
        count += line.find(Text) != std::string::npos;
    }
    return count;
}

}  // namespace zov::test
