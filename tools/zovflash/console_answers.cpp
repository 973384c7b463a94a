#include "console_answers.h"

#include <cctype>
#include <iostream>
#include <string>

#include "console_system.h"

namespace zov {

TConsoleAnswers::TConsoleAnswers(std::optional<bool> Preset, std::ostream& Prompt,
                                 std::string PresetHow, bool AskInFull)
    : FPreset(Preset), FPresetHow(std::move(PresetHow)), FPrompt(Prompt), FAskInFull(AskInFull) {}

TAnswer TConsoleAnswers::Answer(const std::string& Question, const std::function<bool()>& Serve) {
    if (FPreset) {
        if (!FPresetHow.empty()) {
            return {*FPreset, FPresetHow};
        }
        return {*FPreset, *FPreset ? "--yes" : "--no"};
    }
    if (!StdinIsTerminal()) {
        // A script learns once that the question can be answered without a terminal.
        std::call_once(FHinted, [] {
            std::cerr << "zovflash: a version question was answered No: no terminal to ask on; "
                         "give --yes or --no to answer it\n"
                      << std::flush;
        });
        return {false, "no terminal to ask on"};
    }
    if (FAskInFull) {
        FPrompt << "\n" << Question << "\n";
    }
    FPrompt << "[t/N] " << std::flush;
    std::string answer;
    for (;;) {
        if (const auto c = ReadInputChar(20)) {
            if (*c < 0 || *c == '\n') {
                break;
            }
            if (*c != '\r') {
                answer.push_back(static_cast<char>(*c));
            }
        }
        if (Serve && Serve()) {
            return {false, "stopped"};
        }
    }
    const char first = answer.empty() ? 'n' : static_cast<char>(std::tolower(answer[0]));
    // Tak/Yes; anything else is the default No, said in words: Enter alone shows nothing.
    const bool yes = first == 't' || first == 'y';
    if (!yes) {
        FPrompt << "Nie: nothing written\n" << std::flush;
    }
    return {yes, "terminal"};
}

}  // namespace zov
