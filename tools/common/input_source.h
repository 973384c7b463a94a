// What each system does for a file that a tool reads: its own open, type check and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace zov {

// One file named by a user. Failures throw through Fail.
class TInputSource {
  public:
    explicit TInputSource(std::string Path) : FPath(std::move(Path)) {}
    virtual ~TInputSource() = default;
    TInputSource(const TInputSource&) = delete;
    TInputSource& operator=(const TInputSource&) = delete;

    // Opens the file without blocking on a FIFO and checks, on the open file itself, that
    // it is a regular one.
    virtual void Open() = 0;
    // The size now; it may change while the file is read.
    virtual std::uintmax_t Size() = 0;
    // Up to Count bytes into Dest; 0 at the end of the file.
    virtual std::size_t ReadSome(std::uint8_t* Dest, std::size_t Count) = 0;

    // Throws the error of ReadInputFile: the path and why it cannot be read.
    [[noreturn]] void Fail(const std::string& Why) const;

  protected:
    const std::string& Path() const { return FPath; }

  private:
    const std::string FPath;
};

// This system's source for Path, not open yet.
std::unique_ptr<TInputSource> NewInputSource(const std::string& Path);

}  // namespace zov
