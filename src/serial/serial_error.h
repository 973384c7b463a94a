// Why a port operation failed, in portable terms, with the system's own text kept.
#pragma once

#include <string>
#include <string_view>

namespace zov {

enum class TSerialErrorCode {
    None,
    NotFound,           // no such device under either name
    AccessDenied,       // permissions
    Busy,               // held exclusively by another program
    ExclusiveLeftOver,  // a pseudo-terminal marked for exclusive use, no holder in sight
    NotATerminal,       // a file, a directory or a device that is no serial line
    BadSettings,        // the line settings cannot be applied
    NotAvailable,       // the device has no such line or counter (a pseudo-terminal)
    HungUp,             // the other end or the device went away
    Io,                 // any other failure of the system
};

struct TSerialError {
    TSerialErrorCode Code = TSerialErrorCode::None;
    std::string Text;  // operation and the system's message, for a person to read
};

// The backend's one mapping of system error numbers; Operation names what failed.
TSerialError MapSystemError(int SystemError, std::string_view Operation);

}  // namespace zov
