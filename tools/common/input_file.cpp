#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zov {

namespace {

class TFd {
  public:
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

  private:
    int FFd;
};

}  // namespace

std::vector<std::uint8_t> ReadInputFile(const std::string& Path, std::size_t Limit) {
    const auto fail = [&Path](const std::string& why) {
        throw std::runtime_error("cannot read " + Path + ": " + why);
    };
    // Non-blocking, so that opening a FIFO returns at once; the type is checked on the
    // descriptor itself, so nothing can be swapped in between.
    TFd fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        fail(errno == ENOENT ? "no such file" : std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        fail(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        fail("it is a directory");
    }
    if (!S_ISREG(info.st_mode)) {
        fail("not a regular file");
    }
    const auto tooLarge = [&] {
        fail("larger than " + std::to_string(Limit) + " bytes, which no firmware file reaches");
    };
    if (static_cast<std::uintmax_t>(info.st_size) > Limit) {
        tooLarge();
    }
    // The size may change while we read: never take more than Limit bytes.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == data.size()) {
            if (have > Limit) {
                tooLarge();
            }
            data.resize(std::min(data.size() * 2, Limit + 1));
        }
        const ssize_t n = ::read(fd.Get(), data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        have += static_cast<std::size_t>(n);
    }
    if (have > Limit) {
        tooLarge();
    }
    data.resize(have);
    return data;
}

}  // namespace zov
