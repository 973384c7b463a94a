// Runs a program of ours as a child process, with its output captured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zov::test {

class TChildProcess {
  public:
    // CloseStdoutOn: once standard output holds this text, our end of its pipe is closed,
    // as `| grep -m1 TEXT` does; later writes of the child meet a closed pipe.
    explicit TChildProcess(const std::vector<std::string>& Argv,
                           const std::string& CloseStdoutOn = {});
    ~TChildProcess();  // kills a child that is still running
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Waits for the first line of standard output (without its newline).
    std::optional<std::string> FirstLine(std::chrono::milliseconds Limit);
    // Waits until standard output contains Text.
    bool WaitForOutput(const std::string& Text, std::chrono::milliseconds Limit);
    void Signal(int Number);
    // The exit code (128 + signal for a signalled child), or nullopt at the limit.
    std::optional<int> Wait(std::chrono::milliseconds Limit);

    std::string Stdout() const;
    std::string Stderr() const;
    // What the child used (CPU time, context switches), once Wait has seen it end.
    const rusage& Usage() const { return FUsage; }

  private:
    void Drain(int Fd, std::string& Into, const std::string& CloseOn);
    void JoinReaders();

    pid_t FPid = -1;
    std::optional<int> FExit;
    rusage FUsage{};
    mutable std::mutex FLock;
    std::string FStdout;
    std::string FStderr;
    std::thread FOutReader;
    std::thread FErrReader;
};

}  // namespace zov::test
