// The command after a board, on POSIX: posix_spawnp of its argv, with the station's
// blocked signals unblocked and its ignored ones back to their defaults in the child.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "after_board.h"

extern char** environ;

namespace zov {

int RunCommand(const std::vector<std::string>& Argv,
               const std::vector<std::pair<std::string, std::string>>& Environment) {
    std::vector<std::string> names;
    for (const auto& [name, value] : Environment) {
        names.push_back(name + "=");
    }
    std::vector<std::string> texts;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& name : names) {
            replaced = replaced || entry.rfind(name, 0) == 0;
        }
        if (!replaced) {
            texts.push_back(entry);
        }
    }
    for (const auto& [name, value] : Environment) {
        texts.push_back(name + "=" + value);
    }
    std::vector<char*> env;
    for (std::string& text : texts) {
        env.push_back(text.data());
    }
    env.push_back(nullptr);
    std::vector<std::string> words = Argv;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    if (started != 0) {
        return 127;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 127;
        }
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

}  // namespace zov
