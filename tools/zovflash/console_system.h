// What zovflash needs of the system's console, one file per OS: terminal tests, a bounded
// key read and the console's output code page. (The stop request is in run_signals.h.)
#pragma once

#include <cstddef>
#include <optional>

namespace zov {

bool StdinIsTerminal();
bool StdoutIsTerminal();

// Columns of the terminal on standard output; 80 where it does not say.
std::size_t TerminalColumns();

// One character typed on standard input within TimeoutMs; empty when none came, -1 at the
// end of the input.
std::optional<int> ReadInputChar(int TimeoutMs);

// Lets the console show the UTF-8 texts and redraw lines in place (escape sequences);
// nothing to do where terminals do both.
void PrepareConsoleOutput();

}  // namespace zov
