#include <windows.h>

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "common/console_output.h"

namespace zov {

namespace {

// How many leading bytes of Text are whole UTF-8 characters: a character cut between two
// writes waits for its rest.
std::size_t WholeCharacters(const std::string& Text) {
    std::size_t end = Text.size();
    for (std::size_t back = 1; back <= 3 && back <= Text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(Text[Text.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: look further back for the lead
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) {
            end = Text.size() - back;
        }
        break;
    }
    return end;
}

// A stream's bytes, taken as UTF-8, written to a console as UTF-16 with WriteConsoleW: the
// C library's byte writes reach some consoles cut between the bytes of one letter, and
// WriteConsoleW has no code page to get wrong. Whole lines at a time, and whatever is
// flushed.
class TConsoleBuffer final : public std::streambuf {
  public:
    explicit TConsoleBuffer(HANDLE Console) : FConsole(Console) {}
    ~TConsoleBuffer() override { sync(); }

  protected:
    int_type overflow(int_type Char) override {
        if (traits_type::eq_int_type(Char, traits_type::eof())) {
            return traits_type::not_eof(Char);
        }
        const char c = traits_type::to_char_type(Char);
        xsputn(&c, 1);
        return Char;
    }

    std::streamsize xsputn(const char* Text, std::streamsize Count) override {
        const std::lock_guard lock(FLock);
        FPending.append(Text, static_cast<std::size_t>(Count));
        if (FPending.find('\n') != std::string::npos) {
            Write();
        }
        return Count;
    }

    int sync() override {
        const std::lock_guard lock(FLock);
        Write();
        return 0;
    }

  private:
    void Write() {
        const std::size_t whole = WholeCharacters(FPending);
        if (whole == 0) {
            return;
        }
        const int size =
            ::MultiByteToWideChar(CP_UTF8, 0, FPending.data(), static_cast<int>(whole), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, FPending.data(), static_cast<int>(whole), wide.data(),
                              size);
        const wchar_t* next = wide.data();
        DWORD left = static_cast<DWORD>(wide.size());
        while (left > 0) {
            DWORD written = 0;
            // A console that went away takes nothing more: the output is dropped.
            if (!::WriteConsoleW(FConsole, next, left, &written, nullptr) || written == 0) {
                break;
            }
            next += written;
            left -= written;
        }
        FPending.erase(0, whole);
    }

    const HANDLE FConsole;
    std::mutex FLock;
    std::string FPending;
};

bool IsConsole(HANDLE Handle) {
    DWORD mode = 0;
    return Handle != nullptr && Handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(Handle, &mode);
}

}  // namespace

// The streams that write to a console, each given back its own buffer at the end. Output
// that is redirected (a pipe, a file) stays with the C library: UTF-8 bytes as written.
class TConsoleStreams {
  public:
    TConsoleStreams() {
        Take(std::cout, STD_OUTPUT_HANDLE, FOut, FOutBefore);
        Take(std::cerr, STD_ERROR_HANDLE, FErr, FErrBefore);
    }
    ~TConsoleStreams() {
        if (FOut) {
            std::cout.flush();
            std::cout.rdbuf(FOutBefore);
        }
        if (FErr) {
            std::cerr.flush();
            std::cerr.rdbuf(FErrBefore);
        }
    }
    TConsoleStreams(const TConsoleStreams&) = delete;
    TConsoleStreams& operator=(const TConsoleStreams&) = delete;

  private:
    static void Take(std::ostream& Stream, DWORD Which, std::unique_ptr<TConsoleBuffer>& Buffer,
                     std::streambuf*& Before) {
        const HANDLE handle = ::GetStdHandle(Which);
        if (!IsConsole(handle)) {
            return;
        }
        Stream.flush();
        Buffer = std::make_unique<TConsoleBuffer>(handle);
        Before = Stream.rdbuf(Buffer.get());
    }

    std::unique_ptr<TConsoleBuffer> FOut;
    std::unique_ptr<TConsoleBuffer> FErr;
    std::streambuf* FOutBefore = nullptr;
    std::streambuf* FErrBefore = nullptr;
};

TConsoleOutput::TConsoleOutput() {
    FCodePage = ::GetConsoleOutputCP();  // 0 without a console
    if (FCodePage != 0) {
        ::SetConsoleOutputCP(CP_UTF8);
    }
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(out, &mode)) {
        FMode = mode;
        FModeSet = ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
    FStreams = std::make_unique<TConsoleStreams>();
}

TConsoleOutput::~TConsoleOutput() {
    FStreams.reset();
    if (FModeSet) {
        ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), static_cast<DWORD>(FMode));
    }
    if (FCodePage != 0) {
        ::SetConsoleOutputCP(FCodePage);
    }
}

}  // namespace zov
