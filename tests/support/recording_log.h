// Collects trace lines in call order.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "text/log_line.h"

namespace zov::test {

class TRecordingLog final : public TLog {
  public:
    void LogLine(const std::string& Line) override {
        std::lock_guard lock(FLock);
        FLines.push_back(Line);
    }
    bool Wanted() const override { return Want; }
    // False plays a sink that drops its lines; the lines that still come are kept.
    bool Want = true;
    std::vector<std::string> Lines() const {
        std::lock_guard lock(FLock);
        return FLines;
    }
    void Clear() {
        std::lock_guard lock(FLock);
        FLines.clear();
    }

  private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

}  // namespace zov::test
