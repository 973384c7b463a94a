// Windows: the UTF-16 file calls, so that any file name works.
#include <windows.h>

#include "common/input_source.h"
#include "image/utf8_files.h"

namespace zov {

namespace {

std::string ErrorText(DWORD Error) {
    return "error " + std::to_string(Error);
}

// The handle is owned here from Open to the destructor. Size and ReadSome use it unchecked, so
// they need an Open that returned without throwing.
class TFileSource final : public TInputSource {
  public:
    using TInputSource::TInputSource;
    // Also closes the handle when Open throws after CreateFileW has succeeded, as it does for a
    // file of the wrong type.
    ~TFileSource() override {
        if (FHandle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(FHandle);
        }
    }

    void Open() override {
        // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, so without it a folder is
        // refused here; the type is then checked on the open handle itself.
        FHandle = ::CreateFileW(PathFromUtf8(Path()).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (FHandle == INVALID_HANDLE_VALUE) {
            const DWORD Error = ::GetLastError();
            // Fail does not return, so the lines below run just for the other error codes.
            if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND) {
                Fail("no such file");
            }
            // The code was saved above because this second call may replace the thread's last
            // error. It tells a folder, whose refusal by CreateFileW does not say that it is one,
            // from a file that cannot be opened.
            const DWORD Attributes = ::GetFileAttributesW(PathFromUtf8(Path()).c_str());
            if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                Fail("it is a directory");
            }
            Fail(ErrorText(Error));
        }
        // A console, a pipe or a serial port can be opened by name too, but none of them is of the
        // disk type.
        if (::GetFileType(FHandle) != FILE_TYPE_DISK) {
            Fail("not a regular file");
        }
    }

    std::uintmax_t Size() override {
        LARGE_INTEGER Size{};
        if (!::GetFileSizeEx(FHandle, &Size)) {
            Fail(ErrorText(::GetLastError()));
        }
        return static_cast<std::uintmax_t>(Size.QuadPart);
    }

    std::size_t ReadSome(std::uint8_t* Dest, std::size_t Count) override {
        DWORD Read = 0;
        if (!::ReadFile(FHandle, Dest, static_cast<DWORD>(Count), &Read, nullptr)) {
            Fail(ErrorText(::GetLastError()));
        }
        // At the end of a file ReadFile succeeds with a count of 0, which is the end mark the
        // caller expects.
        return Read;
    }

  private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<TInputSource> NewInputSource(const std::string& Path) {
    return std::make_unique<TFileSource>(Path);
}

}  // namespace zov
