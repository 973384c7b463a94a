// POSIX: the type is checked on the descriptor itself, so nothing can be swapped in between.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/input_source.h"

namespace zov {

namespace {

class TFileSource final : public TInputSource {
  public:
    explicit TFileSource(const std::string& Path) : FPath(Path) {}
    ~TFileSource() override {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    void Open() {
        // Non-blocking, so that opening a FIFO returns at once.
        FFd = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (FFd < 0) {
            FailReading(FPath, errno == ENOENT ? "no such file" : std::strerror(errno));
        }
        struct stat info {};
        if (::fstat(FFd, &info) != 0) {
            FailReading(FPath, std::strerror(errno));
        }
        if (S_ISDIR(info.st_mode)) {
            FailReading(FPath, "it is a directory");
        }
        if (!S_ISREG(info.st_mode)) {
            FailReading(FPath, "not a regular file");
        }
        FSize = static_cast<std::uintmax_t>(info.st_size);
    }

    std::uintmax_t Size() override { return FSize; }

    std::size_t ReadSome(std::uint8_t* Dest, std::size_t Count) override {
        for (;;) {
            const ssize_t n = ::read(FFd, Dest, Count);
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                FailReading(FPath, std::strerror(errno));
            }
        }
    }

  private:
    const std::string FPath;
    int FFd = -1;
    std::uintmax_t FSize = 0;
};

}  // namespace

std::unique_ptr<TInputSource> OpenInputSource(const std::string& Path) {
    auto source = std::make_unique<TFileSource>(Path);
    source->Open();
    return source;
}

}  // namespace zov
