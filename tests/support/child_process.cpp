/*
 * Spawns a program with its standard output and error on two pipes, and gives each pipe a reader
 * thread that appends to a string under FLock. The waiting methods poll copies of those strings,
 * or the child's state, every 5 ms against a deadline. Wait reaps the child and joins the readers,
 * so the captured output is complete once it returns an exit code. The destructor kills a child
 * that has not been reaped and then joins the readers.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace zov::test {

TChildProcess::TChildProcess(const std::vector<std::string>& Argv,
                             const std::string& CloseStdoutOn) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child runs these actions in the order they were added; it has no use for the read ends.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> args;
    for (const auto& a : Argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const int rc = posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the readers would never see end of file after the
    // child exits.
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + Argv[0]);
    }
    // The text is captured by copy, because the thread outlives the constructor's argument.
    FOutReader =
        std::thread([this, fd = out[0], CloseStdoutOn] { Drain(fd, FStdout, CloseStdoutOn); });
    FErrReader = std::thread([this, fd = err[0]] { Drain(fd, FStderr, {}); });
}

TChildProcess::~TChildProcess() {
    if (!FExit) {
        kill(FPid, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
    // A std::thread destroyed while joinable would terminate the test program; after a successful
    // Wait this finds nothing left to join.
    JoinReaders();
}

void TChildProcess::JoinReaders() {
    // The pipes end when the child has gone: all of its output is in by then.
    if (FOutReader.joinable()) {
        FOutReader.join();
    }
    if (FErrReader.joinable()) {
        FErrReader.join();
    }
}

void TChildProcess::Drain(int Fd, std::string& Into, const std::string& CloseOn) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(Fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        // Locked only after read returns, so that Stdout and Stderr are not held up while the pipe
        // is silent.
        std::lock_guard lock(FLock);
        Into.append(buffer, static_cast<std::size_t>(n));
        // The whole text so far is searched, so a match split between two reads is found too.
        if (!CloseOn.empty() && Into.find(CloseOn) != std::string::npos) {
            break;
        }
    }
    close(Fd);
}

std::optional<std::string> TChildProcess::FirstLine(std::chrono::milliseconds Limit) {
    if (!WaitForOutput("\n", Limit)) {
        return std::nullopt;
    }
    const std::string out = Stdout();
    return out.substr(0, out.find('\n'));
}

bool TChildProcess::WaitForOutput(const std::string& Text, std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Stdout().find(Text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void TChildProcess::Signal(int Number) {
    // Once reaped, the process id may belong to another process, so nothing is sent then.
    if (!FExit) {
        kill(FPid, Number);
    }
}

std::optional<int> TChildProcess::Wait(std::chrono::milliseconds Limit) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!FExit) {
        int status = 0;
        const pid_t r = wait4(FPid, &status, WNOHANG, &FUsage);
        if (r == FPid) {
            // A child ended by SIGKILL (9) gives 128 + 9 = 137. The stored value makes later calls
            // return at once.
            FExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            JoinReaders();
            break;
        }
        // Checked after wait4, so even a zero Limit looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return FExit;
}

std::string TChildProcess::Stdout() const {
    std::lock_guard lock(FLock);
    return FStdout;
}

std::string TChildProcess::Stderr() const {
    std::lock_guard lock(FLock);
    return FStderr;
}

}  // namespace zov::test
