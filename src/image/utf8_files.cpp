#include "image/utf8_files.h"

namespace zov {

std::filesystem::path PathFromUtf8(const std::string& Utf8) {
    return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

}  // namespace zov
