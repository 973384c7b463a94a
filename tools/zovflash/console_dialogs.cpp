#include "console_dialogs.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <iostream>
#include <string>

namespace zov {

TConsoleDialogs::TConsoleDialogs(std::optional<bool> Preset, std::function<bool()> Serve)
    : FPreset(Preset), FServe(std::move(Serve)) {}

bool TConsoleDialogs::Ask(const std::string& Text) {
    std::cout << "\n" << Text << "\n";
    if (FPreset) {
        std::cout << (*FPreset ? "Tak (--yes)" : "Nie (--no)") << std::endl;
        return *FPreset;
    }
    if (!isatty(STDIN_FILENO)) {
        std::cout << "Nie (no terminal to ask on)" << std::endl;
        return false;
    }
    std::cout << "[t/N] " << std::flush;
    std::string answer;
    for (;;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 20) > 0) {
            char c = 0;
            if (read(STDIN_FILENO, &c, 1) != 1 || c == '\n') {
                break;
            }
            answer.push_back(c);
        }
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
