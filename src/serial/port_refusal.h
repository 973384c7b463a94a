// Why a port could not be taken, said so that its user knows what to do: another program
// holds it (named where the system shows it), an exclusive-use mark was left with nobody
// holding the port, or the user lacks the permission.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serial/serial_error.h"

namespace zov {

struct TPortUser {
    int Pid = 0;
    std::string Name;  // the program's name as the system shows it
};

// Who has the device at Path open, as far as this process may look; this process itself
// is left out. OtherEnds receives the holders of a pseudo-terminal's controlling side
// (a simulator), which use no port but keep the terminal and its marks alive.
std::vector<TPortUser> FindPortUsers(const std::string& Path, std::vector<TPortUser>* OtherEnds);

// Error, refined: Busy names the programs that hold the port, or becomes ExclusiveLeftOver
// when the refusal came from a pseudo-terminal's exclusive-use mark (not the lock) and no
// holder is in sight; AccessDenied says how to get access. Other codes come back unchanged.
TSerialError ExplainPortRefusal(const TSerialError& Error, const std::string& Path, bool FromLock);

// For a port just taken: Busy, naming them, when other programs have it open all the same
// (they opened it before the mark was set, without one of their own); else nothing.
std::optional<TSerialError> SharedPortRefusal(const std::string& Path);

}  // namespace zov
