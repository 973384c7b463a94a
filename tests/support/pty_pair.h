// A pseudo-terminal pair for serial tests: the code under test opens the terminal side by
// name, the test plays the device on the controlling side.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zov::test {

class TPtyPair {
  public:
    // Raw mode on both sides, so that nothing is echoed or translated.
    TPtyPair();
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    // "/dev/pts/N".
    const std::string& TerminalPath() const { return FTerminalPath; }
    // "pts/N": the form that opens only under /dev/.
    std::string ShortName() const;

    // The device's side: bytes out to the terminal, and bytes that came in from it.
    void Send(const std::vector<std::uint8_t>& Bytes);
    // Waits up to Limit for Count bytes; returns what arrived.
    std::vector<std::uint8_t> Receive(std::size_t Count, std::chrono::milliseconds Limit);

    // Bytes waiting to be read on the terminal side.
    std::int32_t TerminalQueued() const;

    // The device goes away: the controlling side is closed.
    void HangUp();

    // The terminal's current settings, seen through the test's own terminal descriptor.
    termios TerminalSettings() const;

  private:
    int FController = -1;
    int FTerminal = -1;  // held open so that the pair outlives the code's open and close
    std::string FTerminalPath;
};

}  // namespace zov::test
