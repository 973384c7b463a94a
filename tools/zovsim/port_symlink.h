// A symbolic link to the simulator's port at a fixed path, for scripts that cannot read
// the port's name from the simulator's output.
#pragma once

#include <string>

namespace zov {

class TPortSymlink {
  public:
    // Replaces a symbolic link already at LinkPath; refuses anything else there
    // (std::runtime_error), so that no user file is ever overwritten.
    TPortSymlink(std::string LinkPath, std::string Target);
    // Removes the link if it still points to Target.
    ~TPortSymlink();
    TPortSymlink(const TPortSymlink&) = delete;
    TPortSymlink& operator=(const TPortSymlink&) = delete;

  private:
    std::string FLinkPath;
    std::string FTarget;
};

}  // namespace zov
