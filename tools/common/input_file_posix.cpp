// POSIX: the type is checked on the descriptor itself, so nothing can be swapped in between.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/input_source.h"

namespace zov {

namespace {

// Owns the descriptor from Open until destruction, so a refusal thrown after the file was opened
// still closes it.
class TFileSource final : public TInputSource {
  public:
    using TInputSource::TInputSource;
    ~TFileSource() override {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }

    void Open() override {
        // Non-blocking, so that opening a FIFO returns at once.
        FFd = ::open(Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (FFd < 0) {
            Fail(errno == ENOENT ? "no such file" : std::strerror(errno));
        }
        struct stat info {};
        if (::fstat(FFd, &info) != 0) {
            Fail(std::strerror(errno));
        }
        if (S_ISDIR(info.st_mode)) {
            Fail("it is a directory");
        }
        if (!S_ISREG(info.st_mode)) {
            Fail("not a regular file");
        }
        // The size as it was at opening; a file that grows later makes it stale, which is why
        // ReadInputFile reads on to the end.
        FSize = static_cast<std::uintmax_t>(info.st_size);
    }

    std::uintmax_t Size() override { return FSize; }

    // A result of 0 means the end of the file, provided Count is not 0; ReadInputFile ensures that
    // by growing a full buffer before it calls. A read that a signal interrupted is repeated, and
    // any other error throws through Fail.
    std::size_t ReadSome(std::uint8_t* Dest, std::size_t Count) override {
        for (;;) {
            const ssize_t n = ::read(FFd, Dest, Count);
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                Fail(std::strerror(errno));
            }
        }
    }

  private:
    int FFd = -1;
    std::uintmax_t FSize = 0;
};

}  // namespace

std::unique_ptr<TInputSource> NewInputSource(const std::string& Path) {
    return std::make_unique<TFileSource>(Path);
}

}  // namespace zov
