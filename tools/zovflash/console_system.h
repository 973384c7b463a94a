// What zovflash needs of the system's console, one file per OS: terminal tests, a bounded
// key read and the console's output code page. (The stop request is in run_signals.h.)
#pragma once

#include <optional>

namespace zov {

bool StdinIsTerminal();
bool StdoutIsTerminal();

// One character typed on standard input within TimeoutMs; empty when none came, -1 at the
// end of the input.
std::optional<int> ReadInputChar(int TimeoutMs);

// Lets the console show the UTF-8 texts; nothing to do where terminals speak UTF-8.
void PrepareConsoleOutput();

}  // namespace zov
