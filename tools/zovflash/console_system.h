// What zovflash needs of the system's console, one file per OS: terminal tests and a
// bounded key read. (The stop request is in run_signals.h, the output code page in
// common/console_output.h.)
#pragma once

#include <cstddef>
#include <optional>

namespace zov {

// This system's words in --help: how a person interrupts a run, what becomes of a lost
// output, two port names, and what --list-ports can tell of a port here.
struct TSystemWords {
    const char* Interrupt;
    const char* LostOutput;
    const char* Port;
    const char* OtherPort;
    const char* PortDetails;
};
TSystemWords SystemWords();

bool StdinIsTerminal();
bool StdoutIsTerminal();

// Columns of the terminal on standard output; 80 where it does not say.
std::size_t TerminalColumns();

// One character typed on standard input within TimeoutMs; empty when none came, -1 at the
// end of the input.
std::optional<int> ReadInputChar(int TimeoutMs);

}  // namespace zov
