// A program in a terminal of its own, read as a person sees the screen: a tmux server
// whose socket lives in the test's folder, so that tests never touch each other's.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace zov::test {

// What a shell command printed on its standard output.
inline std::string ShellOutput(const std::string& Command) {
    FILE* pipe = ::popen(Command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return out;
}

class TTmuxSession {
  public:
    // Starts Command (a shell command line without single quotes) in a Width x Height pane.
    TTmuxSession(const std::filesystem::path& Socket, int Width, int Height,
                 const std::string& Command)
        : FTmux("tmux -S '" + Socket.string() + "' ") {
        ShellOutput(FTmux + "new-session -d -x " + std::to_string(Width) + " -y " +
                    std::to_string(Height) + " '" + Command + "'");
    }
    ~TTmuxSession() { Kill(); }
    TTmuxSession(const TTmuxSession&) = delete;
    TTmuxSession& operator=(const TTmuxSession&) = delete;

    std::string Screen() const { return ShellOutput(FTmux + "capture-pane -p"); }
    // The screen with its colours, as the terminal's own escape sequences.
    std::string ColouredScreen() const { return ShellOutput(FTmux + "capture-pane -p -e"); }

    // Polls the screen until Ready(screen) holds; the last screen either way.
    template <class TReady>
    std::string WaitForScreen(TReady Ready, std::chrono::milliseconds Timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + Timeout;
        std::string screen = Screen();
        while (!Ready(screen) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            screen = Screen();
        }
        return screen;
    }

    int PanePid() const {
        return std::atoi(ShellOutput(FTmux + "display-message -p '#{pane_pid}'").c_str());
    }

    // Keys typed into the pane, in tmux's names ("C-c", "Enter").
    void SendKeys(const std::string& Keys) const { ShellOutput(FTmux + "send-keys " + Keys); }

    // The terminal goes away, as a closed window or a dropped remote login.
    void Kill() { ShellOutput(FTmux + "kill-server 2>/dev/null"); }

  private:
    const std::string FTmux;
};

}  // namespace zov::test
