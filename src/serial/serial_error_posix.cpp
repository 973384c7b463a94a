/*
 * Sorts errno values into the portable codes through one switch and joins the operation's name to
 * the system's message.
 */
#include <cerrno>
#include <system_error>

#include "serial/serial_error.h"

namespace zov {

TSerialError MapSystemError(int SystemError, std::string_view Operation) {
    TSerialError error;
    switch (SystemError) {
        case 0:
            error.Code = TSerialErrorCode::None;
            break;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            error.Code = TSerialErrorCode::NotFound;
            break;
        case EACCES:
        case EPERM:
            error.Code = TSerialErrorCode::AccessDenied;
            break;
        case EBUSY:
        // A non-blocking flock fails with this while another holds the lock; EAGAIN has the same
        // value on Linux, so a label of its own would not compile there.
        case EWOULDBLOCK:
            error.Code = TSerialErrorCode::Busy;
            break;
        case ENOTTY:
        case EISDIR:
            error.Code = TSerialErrorCode::NotATerminal;
            break;
        case EINVAL:
            error.Code = TSerialErrorCode::BadSettings;
            break;
        case EIO:
        case EPIPE:
            error.Code = TSerialErrorCode::HungUp;
            break;
        default:
            error.Code = TSerialErrorCode::Io;
            break;
    }
    // Filled for 0 too, so success shows in Code, not in an empty Text.
    error.Text = std::string(Operation) + ": " + std::system_category().message(SystemError);
    return error;
}

}  // namespace zov
