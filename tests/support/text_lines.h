// What a program wrote, taken line by line, as the end-to-end tests read it.
#pragma once

#include <cctype>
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

// How many lines of Screen name Name as a whole: /dev/pts/1 is not named by a line that
// shows only /dev/pts/10, which a plain search would count.
inline std::size_t LinesNaming(const std::string& Screen, const std::string& Name) {
    const auto continuesName = [](char Next) {
        return std::isalnum(static_cast<unsigned char>(Next)) != 0 || Next == '_' || Next == '-' ||
               Next == '.';
    };
    std::size_t count = 0;
    for (const std::string& line : Lines(Screen)) {
        for (std::size_t at = line.find(Name); at != std::string::npos;
             at = line.find(Name, at + 1)) {
            const std::size_t end = at + Name.size();
            if (end == line.size() || !continuesName(line[end])) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace zov::test
