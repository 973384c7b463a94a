/*
 * Puts yes/no questions to the user on standard output and sends messages to standard error. Ask
 * prints the question first in each case, so that a preset or missing answer is logged beneath it,
 * and reads a typed line otherwise.
 */
#include "console_dialogs.h"

#include <cctype>
#include <iostream>
#include <string>

#include "console_system.h"

namespace zov {

TConsoleDialogs::TConsoleDialogs(std::optional<bool> Preset, std::function<bool()> Serve)
    : FPreset(Preset), FServe(std::move(Serve)) {}

bool TConsoleDialogs::Ask(const std::string& Text) {
    std::cout << "\n" << Text << "\n";
    if (FPreset) {
        std::cout << (*FPreset ? "Tak (--yes)" : "Nie (--no)") << std::endl;
        return *FPreset;
    }
    // With input from a pipe or a file nobody can be asked, so the answer is No and the input is
    // left unread.
    if (!StdinIsTerminal()) {
        std::cout << "Nie (no terminal to ask on)" << std::endl;
        return false;
    }
    std::cout << "[t/N] " << std::flush;
    std::string answer;
    for (;;) {
        // The short timeout bounds each wait, so FServe gets its turn at least about every 20 ms
        // even when no key is pressed.
        if (const auto c = ReadInputChar(20)) {
            if (*c < 0 || *c == '\n') {
                break;
            }
            if (*c != '\r') {
                answer.push_back(static_cast<char>(*c));
            }
        }
        // A request to stop counts as No, whatever has been typed so far.
        if (FServe && FServe()) {
            return false;
        }
    }
    const char first = answer.empty() ? 'n' : static_cast<char>(std::tolower(answer[0]));
    // Tak/Yes; anything else is the default No.
    return first == 't' || first == 'y';
}

void TConsoleDialogs::Message(const std::string& Text) {
    std::cerr << Text << std::endl;
}

}  // namespace zov
