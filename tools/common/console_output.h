// The console's output as the tools need it, for as long as the object lives: UTF-8 texts
// (Polish letters whole in cmd.exe) and escape sequences that redraw a line in place.
// What the console had before is given back at the end, so that the window a tool ran in
// is left as it was found. Nothing to do where terminals do both (POSIX).
#pragma once

#include <memory>

namespace zov {

class TConsoleStreams;

class TConsoleOutput {
  public:
    TConsoleOutput();
    ~TConsoleOutput();
    TConsoleOutput(const TConsoleOutput&) = delete;
    TConsoleOutput& operator=(const TConsoleOutput&) = delete;

  private:
    unsigned FCodePage = 0;  // 0: nothing to give back
    unsigned long FMode = 0;
    bool FModeSet = false;
    // Windows: std::cout and std::cerr written to a console as UTF-16 while this lives.
    std::unique_ptr<TConsoleStreams> FStreams;
};

}  // namespace zov
