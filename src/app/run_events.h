// What one port's programming run tells the front end: the wizard's steps, record
// progress, questions and their answers, messages, and the result.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_driver.h"

namespace zov {

struct TRunEvent {
    enum class TKind { Step, Progress, Question, Answer, Message, Result };

    TKind Kind = TKind::Step;
    std::string Port;
    int Step = 0;            // Step: 1 to 6
    std::int32_t Done = 0;   // Progress: records acknowledged so far
    std::int32_t Total = 0;  // Progress: records in the image
    // Step: the step's text (for step 6 the success text); Question, Message: the text shown;
    // Answer: how it was given ("--yes", "terminal", ...); Result: what ended the run.
    std::string Text;
    bool Yes = false;                               // Answer
    TRunOutcome Outcome = TRunOutcome::Programmed;  // Result
};

class TRunEvents {
  public:
    virtual ~TRunEvents() = default;
    // Called from each run's own thread, several runs at once: implementations
    // serialise their output.
    virtual void Report(const TRunEvent& Event) = 0;
};

}  // namespace zov
