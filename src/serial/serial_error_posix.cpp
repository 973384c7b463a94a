/*
 * Sorts errno values into the portable codes with one switch, then adds the text whatever the
 * code: EACCES with the operation "open" gives AccessDenied and "open: Permission denied".
 */
#include <cerrno>
#include <system_error>

#include "serial/serial_error.h"

namespace zov {

TSerialError MapSystemError(int SystemError, std::string_view Operation) {
    TSerialError Error;
    switch (SystemError) {
        case 0:
            Error.Code = TSerialErrorCode::None;
            break;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            Error.Code = TSerialErrorCode::NotFound;
            break;
        case EACCES:
        case EPERM:
            Error.Code = TSerialErrorCode::AccessDenied;
            break;
        case EBUSY:
        // A non-blocking flock reports a lock held elsewhere this way.
        case EWOULDBLOCK:
            Error.Code = TSerialErrorCode::Busy;
            break;
        case ENOTTY:
        case EISDIR:
            Error.Code = TSerialErrorCode::NotATerminal;
            break;
        case EINVAL:
            Error.Code = TSerialErrorCode::BadSettings;
            break;
        // On Linux, reading the controlling side of a pseudo-terminal fails with EIO once the
        // terminal side is closed, so EIO counts as a hang-up and not as Io.
        case EIO:
        case EPIPE:
            Error.Code = TSerialErrorCode::HungUp;
            break;
        default:
            Error.Code = TSerialErrorCode::Io;
            break;
    }
    Error.Text = std::string(Operation) + ": " + std::system_category().message(SystemError);
    return Error;
}

}  // namespace zov
