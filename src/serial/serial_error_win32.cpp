/*
 * Sorts Windows error numbers into the portable codes and adds the system's message, fetched and
 * trimmed by SystemText. Several numbers share one code, so the text is what still tells them
 * apart.
 */
#include <windows.h>

#include <string>

#include "serial/serial_error.h"

namespace zov {

namespace {

std::string SystemText(DWORD Code) {
    char* Buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so the address of Buffer is passed. IGNORE_INSERTS leaves marks such as %1 in
    // place, as there are no arguments to fill them.
    const DWORD Length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<char*>(&Buffer), 0, nullptr);
    // Copied before the system's buffer is released; LocalFree accepts the null left by a failed
    // call.
    std::string Text = Length > 0 && Buffer ? std::string(Buffer, Length) : std::string();
    ::LocalFree(Buffer);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied", fit to stand inside a line.
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ' ||
                             Text.back() == '.')) {
        Text.pop_back();
    }
    // A number without a message still gives a text, such as "error 1234".
    return Text.empty() ? "error " + std::to_string(Code) : Text;
}

}  // namespace

TSerialError MapSystemError(int SystemError, std::string_view Operation) {
    TSerialError Error;
    // The cast matches the type of the ERROR_ constants, which are DWORD values.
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
        // The one number that gives AccessDenied, since ERROR_ACCESS_DENIED counts as Busy above.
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
