// A scripted programmer: opens the simulator's port as a raw serial line, writes frames
// and reads answers with a bounded wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zov::test {

class TSimHost {
  public:
    // Throws std::system_error when the port cannot be opened.
    explicit TSimHost(const std::string& PortPath);
    ~TSimHost();
    TSimHost(const TSimHost&) = delete;
    TSimHost& operator=(const TSimHost&) = delete;

    // Writes all of Bytes; false (errno kept) when the line refuses them.
    bool Send(const std::vector<std::uint8_t>& Bytes);
    // Reads until Count bytes have come or Timeout has passed; returns what came.
    std::vector<std::uint8_t> Read(std::size_t Count, std::chrono::milliseconds Timeout);
    // Everything that comes within Window.
    std::vector<std::uint8_t> ReadFor(std::chrono::milliseconds Window);
    void Close();

  private:
    int FFd = -1;
};

}  // namespace zov::test
