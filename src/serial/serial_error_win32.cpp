/*
 * Turns Windows error codes into the portable codes and a readable text. MapSystemError picks the
 * code through one switch and joins the operation to the words that SystemText fetches.
 * PortOpenError builds on both: it maps first, then rewrites the text for three of the resulting
 * codes, with the system's words in brackets.
 */
#include <windows.h>

#include <string>

#include "serial/serial_error.h"
#include "serial/system_text_win32.h"

namespace zov {

std::string SystemText(unsigned long Code) {
    wchar_t* Buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in Buffer, hence
    // the cast of a pointer to a pointer. IGNORE_INSERTS leaves marks such as %1 as they are, as
    // there are no arguments to fill them.
    const DWORD Length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    // Copied before LocalFree gives the buffer back; a failed call leaves Wide empty and ends in
    // the number below.
    std::wstring Wide = Length > 0 && Buffer ? std::wstring(Buffer, Length) : std::wstring();
    ::LocalFree(Buffer);
    // System messages usually end in a full stop and a line break, which would split the brackets
    // that PortOpenError adds.
    while (!Wide.empty() && (Wide.back() == L'\n' || Wide.back() == L'\r' || Wide.back() == L' ' ||
                             Wide.back() == L'.')) {
        Wide.pop_back();
    }
    // This call only measures: UTF-8 may need more bytes than there are UTF-16 units. With the
    // length given, no terminating zero is counted.
    const int Size =
        Wide.empty() ? 0
                     : ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), static_cast<int>(Wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    if (Size <= 0) {
        return "error " + std::to_string(Code);
    }
    std::string Text(static_cast<std::size_t>(Size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), static_cast<int>(Wide.size()), Text.data(), Size,
                          nullptr, nullptr);
    return Text;
}

TSerialError PortOpenError(unsigned long Code, const std::string& Port) {
    TSerialError Error = MapSystemError(static_cast<int>(Code), "open " + Port);
    const std::string Reason = " (" + SystemText(Code) + ")";
    switch (Error.Code) {
        case TSerialErrorCode::NotFound:
            Error.Text = "there is no port " + Port + Reason;
            break;
        case TSerialErrorCode::Busy:
            Error.Text = Port + " is in use by another program" + Reason;
            break;
        case TSerialErrorCode::AccessDenied:
            Error.Text = "no permission to open " + Port + Reason;
            break;
        // Other codes keep MapSystemError's text, which begins "open COM9: ".
        default:
            break;
    }
    return Error;
}

TSerialError MapSystemError(int SystemError, std::string_view Operation) {
    TSerialError Error;
    switch (static_cast<DWORD>(SystemError)) {
        case ERROR_SUCCESS:
            Error.Code = TSerialErrorCode::None;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            Error.Code = TSerialErrorCode::NotFound;
            break;
        // A port that another program holds open refuses a second open this way.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            Error.Code = TSerialErrorCode::Busy;
            break;
        // ERROR_ACCESS_DENIED has gone to Busy above, so only this code gives AccessDenied and
        // with it PortOpenError's permission text.
        case ERROR_PRIVILEGE_NOT_HELD:
            Error.Code = TSerialErrorCode::AccessDenied;
            break;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
            Error.Code = TSerialErrorCode::NotAvailable;
            break;
        case ERROR_INVALID_PARAMETER:
            Error.Code = TSerialErrorCode::BadSettings;
            break;
        // An adapter pulled out while open answers with one of these.
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_REMOVED:
            Error.Code = TSerialErrorCode::HungUp;
            break;
        default:
            Error.Code = TSerialErrorCode::Io;
            break;
    }
    Error.Text = std::string(Operation) + ": " + SystemText(static_cast<DWORD>(SystemError));
    return Error;
}

}  // namespace zov
