// Windows: the same rules through the UTF-16 file calls, so that any file name works.
#include <windows.h>

#include <stdexcept>

#include "common/input_file.h"
#include "image/utf8_files.h"

namespace zov {

namespace {

class THandle {
  public:
    explicit THandle(HANDLE Handle) : FHandle(Handle) {}
    ~THandle() {
        if (FHandle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(FHandle);
        }
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return FHandle; }

  private:
    HANDLE FHandle;
};

}  // namespace

std::vector<std::uint8_t> ReadInputFile(const std::string& Path, std::size_t Limit) {
    const auto fail = [&Path](const std::string& why) {
        throw std::runtime_error("cannot read " + Path + ": " + why);
    };
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, so without it a folder is refused
    // here; the type is then checked on the open handle itself.
    THandle File(::CreateFileW(PathFromUtf8(Path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (File.Get() == INVALID_HANDLE_VALUE) {
        const DWORD Error = ::GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND) {
            fail("no such file");
        }
        const DWORD Attributes = ::GetFileAttributesW(PathFromUtf8(Path).c_str());
        if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            fail("it is a directory");
        }
        fail("error " + std::to_string(Error));
    }
    if (::GetFileType(File.Get()) != FILE_TYPE_DISK) {
        fail("not a regular file");
    }
    const auto tooLarge = [&] {
        fail("larger than " + std::to_string(Limit) + " bytes, which no firmware file reaches");
    };
    LARGE_INTEGER Size{};
    if (!::GetFileSizeEx(File.Get(), &Size)) {
        fail("error " + std::to_string(::GetLastError()));
    }
    if (static_cast<std::uintmax_t>(Size.QuadPart) > Limit) {
        tooLarge();
    }
    // The size may change while we read: never take more than Limit bytes.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(Size.QuadPart) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == data.size()) {
            if (have > Limit) {
                tooLarge();
            }
            data.resize(std::min(data.size() * 2, Limit + 1));
        }
        DWORD Read = 0;
        if (!::ReadFile(File.Get(), data.data() + have, static_cast<DWORD>(data.size() - have),
                        &Read, nullptr)) {
            fail("error " + std::to_string(::GetLastError()));
        }
        if (Read == 0) {
            break;
        }
        have += Read;
    }
    if (have > Limit) {
        tooLarge();
    }
    data.resize(have);
    return data;
}

}  // namespace zov
