// A record file that several processes append to, one line at a time: each line is in
// the file whole or not at all, and is on the disk before Append returns.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace zov {

// Puts what was written on the disk (fsync); false with errno set when it could not.
using TFileSync = std::function<bool(std::intptr_t Handle)>;

class TAppendFile {
  public:
    // Opens Path for appending, creating it with mode 0644 less the umask. Refuses a
    // target that is not a regular file (std::runtime_error naming the path and the
    // cause). Appending needs the file's write permission only, not its folder's.
    // Sync: the system's unless given.
    explicit TAppendFile(const std::string& Path, TFileSync Sync = {});
    ~TAppendFile();
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    // Writes Line with one append and flushes it to the disk. Empty when done, else why
    // not; a line the system took only in part is cut off again where no other writer has
    // appended since. When Path no longer leads to the open file (renamed by a rotation,
    // removed), the file is opened anew under Path first.
    std::string Append(std::string_view Line);
    // Opens Path anew (a rotation's signal); empty when done, else why not (the old file
    // stays in use).
    std::string Reopen();

    const std::string& Path() const { return FPath; }

  private:
    std::string ReopenLocked();

    const std::string FPath;
    TFileSync FSync;
    std::mutex FLock;
    std::intptr_t FHandle = -1;
};

}  // namespace zov
