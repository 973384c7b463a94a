/*
 * Answers a question from the preset, else from a line typed on the terminal, else with No. Each
 * answer carries a word on how it was given, which the views show or use to decide what to print.
 * The question's text is not printed here, just the prompt.
 */
#include "console_answers.h"

#include <cctype>
#include <string>

#include "console_system.h"

namespace zov {

TConsoleAnswers::TConsoleAnswers(std::optional<bool> Preset, std::ostream& Prompt,
                                 std::string PresetHow)
    : FPreset(Preset), FPresetHow(std::move(PresetHow)), FPrompt(Prompt) {}

TAnswer TConsoleAnswers::Answer(const std::string&, const std::function<bool()>& Serve) {
    if (FPreset) {
        if (!FPresetHow.empty()) {
            return {*FPreset, FPresetHow};
        }
        return {*FPreset, *FPreset ? "--yes" : "--no"};
    }
    if (!StdinIsTerminal()) {
        return {false, "no terminal to ask on"};
    }
    FPrompt << "[t/N] " << std::flush;
    std::string answer;
    for (;;) {
        if (const auto c = ReadInputChar(20)) {
            // The end of the input closes the line as Enter does, so what was typed before it
            // still counts: "t" and then the end is a Yes.
            if (*c < 0 || *c == '\n') {
                break;
            }
            if (*c != '\r') {
                answer.push_back(static_cast<char>(*c));
            }
        }
        // Runs after each character and each 20 ms without one, so other work goes on while the
        // user thinks. A true result drops the half-typed answer and means No.
        if (Serve && Serve()) {
            return {false, "stopped"};
        }
    }
    const char first = answer.empty() ? 'n' : static_cast<char>(std::tolower(answer[0]));
    // Tak/Yes; anything else is the default No.
    return {first == 't' || first == 'y', "terminal"};
}

}  // namespace zov
