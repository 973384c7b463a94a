// What one port's programming run tells the front end: the wizard's steps, record
// progress, questions and their answers, messages, and the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/run_outcome.h"

namespace zov {

struct TRunEvent {
    // RecordFailed: a run's record line could not be written (Text: the one sentence
    // that says so); the station takes no more boards.
    enum class TKind { Step, Progress, Question, Answer, Message, Result, Waiting, RecordFailed };

    TKind Kind = TKind::Step;
    std::string Port;
    int Device = 0;          // a station's device number on this port (from 1); 0 outside one
    int Step = 0;            // Step: 1 to 6
    std::int32_t Done = 0;   // Progress: records acknowledged so far
    std::int32_t Total = 0;  // Progress: records in the image
    // Step: the step's text (for step 6 the success text); Question, Message: the text shown;
    // Answer: how it was given ("--yes", "terminal", ...); Result: what ended the run;
    // Waiting: what a station waits for.
    std::string Text;
    bool Yes = false;                               // Answer
    TRunOutcome Outcome = TRunOutcome::Programmed;  // Result
    std::string DeviceVersion;     // Result: the device's answer to identification ("2.05")
    std::int32_t RecordSends = 0;  // Result: record frames sent, repeats included
    // A station's board id: the start line that began its run; empty without one.
    std::string BoardId;
    // Result: whether the run's record line is on the disk; nullopt without a record file.
    std::optional<bool> Recorded;
    // Result: the exit code of the command run after the board (--after); nullopt when
    // none ran.
    std::optional<int> AfterExit;
};

class TRunEvents {
  public:
    virtual ~TRunEvents() = default;
    // Called from each run's own thread, several runs at once: implementations
    // serialise their output.
    virtual void Report(const TRunEvent& Event) = 0;
};

}  // namespace zov
