// What zovflash needs of the system's console, one file per OS: terminal tests and a
// bounded key read. (The stop request is in run_signals.h, the output code page in
// common/console_output.h.)
#pragma once

#include <cstddef>
#include <optional>
#include <string>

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

// A table redrawn in place on standard output (through std::cout): the cursor back to the
// start of the line Lines above it, and text in a colour. A Windows console is driven by
// its own calls, as not every console there reads a terminal's escape sequences.
enum class TConsoleColour { None, Green, Red, Yellow };
void ConsoleLinesUp(std::size_t Lines);
void ConsolePainted(const std::string& Text, TConsoleColour Colour);

// One line of standard input without its end (a typed line as the person typed it, in
// UTF-8); empty at the end of the input.
std::optional<std::string> ReadInputLine();

// One character typed on standard input within TimeoutMs; empty when none came, -1 at the
// end of the input.
std::optional<int> ReadInputChar(int TimeoutMs);

}  // namespace zov
