// Where the trace lines of the device link go (the log window, or standard error).
#pragma once

#include <string>

namespace zov {

class TLog {
  public:
    virtual ~TLog() = default;
    // Safe from any thread; lines keep the order of the calls.
    virtual void LogLine(const std::string& Line) = 0;
    // False for a sink that drops its lines unread: callers then need not build them.
    virtual bool Wanted() const { return true; }
};

}  // namespace zov
