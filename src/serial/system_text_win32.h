// The system's own words for a Windows error code, and the port-open failures said in the
// tools' words first, as the other systems say them.
#pragma once

#include <string>

#include "serial/serial_error.h"

namespace zov {

// The system's message for Code in UTF-8, in the user's language (taken as UTF-16, so that
// a Polish text is whole whatever the ANSI code page), without its closing full stop;
// "error N" where the system has none.
std::string SystemText(unsigned long Code);

// Why Port could not be opened: "there is no port COM9", "COM9 is in use by another
// program", "no permission to open COM9", each followed by the system's text in brackets.
TSerialError PortOpenError(unsigned long Code, const std::string& Port);

}  // namespace zov
