// SHA-256 of a byte string, so that a log names the exact image a device was given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

using TSha256Digest = std::array<std::uint8_t, 32>;

TSha256Digest Sha256(std::string_view Bytes);

// The digest as 64 lower-case hex digits, as sha256sum prints it.
std::string Sha256Hex(std::string_view Bytes);

}  // namespace zov
