// The device's end of the line: the master side of a pseudo-terminal pair whose slave
// side the programmer opens as its serial port.
#pragma once

#include <string>

namespace zov {

class TPtyLine {
  public:
    // Opens the pair and sets the line raw; throws std::system_error on failure.
    TPtyLine();
    ~TPtyLine();
    TPtyLine(const TPtyLine&) = delete;
    TPtyLine& operator=(const TPtyLine&) = delete;

    const std::string& PortPath() const { return FPortPath; }
    int MasterFd() const { return FMaster; }
    bool IsOpen() const { return FMaster >= 0; }
    // Bytes sent to the port that the programmer has not read yet.
    int UnreadByPort() const;
    // Hangs up: the programmer's reads and writes fail from now on, and whatever it has
    // not read yet is lost.
    void Close();

  private:
    int FMaster = -1;
    // Held open so that the master does not report a hang-up while the programmer has
    // the port closed; never read.
    int FSlaveKeeper = -1;
    std::string FPortPath;
};

}  // namespace zov
