// A record file that several processes append to, one line at a time: each line is in
// the file whole or not at all, and is on the disk before Append returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

class TAppendFile {
  public:
    // Opens Path for appending, creating it with mode 0644 less the umask. Refuses a
    // target that is not a regular file, as an output file is refused (std::runtime_error
    // naming the path and the cause).
    explicit TAppendFile(const std::string& Path);
    ~TAppendFile();
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    // Writes Line with one append and flushes it to the disk. Empty when done, else why
    // not; a line the system took only in part is cut off again where no other writer has
    // appended since.
    std::string Append(std::string_view Line);

    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
    std::intptr_t FHandle = -1;
};

}  // namespace zov
