// Answers to the version questions: --yes/--no, else typed on the terminal (t/N), else No.
#pragma once

#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "bench/answers.h"

namespace zov {

class TConsoleAnswers final : public TAnswers {
  public:
    // Preset: the answer of --yes/--no. Prompt: where "[t/N] " goes (not the JSON
    // stream).
    // PresetHow: how a preset answer is said to be given, when not by --yes/--no.
    // AskInFull: the question's text goes before the prompt too, where no view has
    // put it on the terminal (the JSON stream is for a program, not for the person).
    TConsoleAnswers(std::optional<bool> Preset, std::ostream& Prompt, std::string PresetHow = {},
                    bool AskInFull = false);
    TAnswer Answer(const std::string& Question, const std::function<bool()>& Serve) override;

  private:
    std::optional<bool> FPreset;
    std::string FPresetHow;
    std::ostream& FPrompt;
    bool FAskInFull;
    std::once_flag FHinted;
};

}  // namespace zov
