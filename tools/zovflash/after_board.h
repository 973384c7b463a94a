// --after CMD: a command run after each programmed board (a test, a label printer), with
// the record's fields in its environment and never in a command line: the fields come
// from the device and the scanner, the command from the operator. Its exit code goes into
// the board's record.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/run_events.h"

namespace zov {

// CMD split into a program and its arguments as a shell would split words, and nothing
// more: blanks separate words, '...' and "..." keep blanks (\" and \\ inside "..."), no
// variable, glob or redirection is ever looked at. Empty words drop out. Throws
// std::runtime_error for an unclosed quote or an empty command.
std::vector<std::string> SplitCommand(const std::string& Command);

// Runs Argv with Environment added to the process's own; its exit code, 128 + N for one
// ended by signal N, 127 when it could not be started.
using TRunCommand =
    std::function<int(const std::vector<std::string>& Argv,
                      const std::vector<std::pair<std::string, std::string>>& Environment)>;
int RunCommand(const std::vector<std::string>& Argv,
               const std::vector<std::pair<std::string, std::string>>& Environment);

// What every board's command is told of the image.
struct TAfterImage {
    std::string Sha256;
    std::string Version;
};

// Passes every event on to Next; a programmed board's result waits for the command, and
// goes on with its exit code.
class TAfterBoard final : public TRunEvents {
  public:
    TAfterBoard(std::vector<std::string> Argv, TAfterImage Image, TRunEvents& Next,
                TRunCommand Run = RunCommand);
    void Report(const TRunEvent& Event) override;

  private:
    const std::vector<std::string> FArgv;
    const TAfterImage FImage;
    TRunEvents& FNext;
    const TRunCommand FRun;
};

}  // namespace zov
