// What each system does for a file that a tool reads: its own open, type check and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zov {

// Throws the error of ReadInputFile: the path and why it cannot be read.
[[noreturn]] void FailReading(const std::string& Path, const std::string& Why);

// A file opened for reading and known, from the open file itself, to be a regular one.
// Failures throw through FailReading.
class TInputSource {
  public:
    virtual ~TInputSource() = default;
    // The size now; it may change while the file is read.
    virtual std::uintmax_t Size() = 0;
    // Up to Count bytes into Dest; 0 at the end of the file.
    virtual std::size_t ReadSome(std::uint8_t* Dest, std::size_t Count) = 0;
};

// Opens Path without blocking on a FIFO and checks what it is. Throws through FailReading.
std::unique_ptr<TInputSource> OpenInputSource(const std::string& Path);

}  // namespace zov
