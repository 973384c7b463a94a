// Fakes around the run: a command sink that records what was sent (and can act
// while it sends, as a reply or a Stop would), and a view that records updates.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/run_view.h"
#include "protocol/run_commands.h"

namespace zov::test {

struct TSent {
    std::string Command;
    std::uint32_t At;
};

class TRecordingCommands final : public TRunCommands {
  public:
    explicit TRecordingCommands(TClock& Clock) : FClock(Clock) {}

    void SendIdentify() override { Note("identify"); }
    void SendLoaderEntry() override { Note("loader-entry"); }
    void SendErase(int Bank) override { Note("erase" + std::to_string(Bank)); }
    void SendWriteStart() override { Note("write-start"); }
    void SendRecord(std::int32_t Index) override { Note("record" + std::to_string(Index)); }
    void SendEnd() override { Note("end"); }
    bool SendFinalize() override {
        Note("final");
        return FinalWritten;
    }

    // What SendFinalize reports: false plays a line that fails the write.
    bool FinalWritten = true;

    // Runs after each command is noted, on the sending thread.
    std::function<void(const std::string&)> OnSend;

    std::vector<TSent> Sent() const {
        std::lock_guard lock(FLock);
        return FSent;
    }
    int Count(const std::string& Command) const {
        int n = 0;
        for (const auto& s : Sent()) {
            n += s.Command == Command ? 1 : 0;
        }
        return n;
    }

  private:
    void Note(const std::string& Command) {
        {
            std::lock_guard lock(FLock);
            FSent.push_back({Command, FClock.TickCount()});
        }
        if (OnSend) {
            OnSend(Command);
        }
    }

    TClock& FClock;
    mutable std::mutex FLock;
    std::vector<TSent> FSent;
};

class TRecordingView final : public TRunView {
  public:
    void ResetView() override { Note("reset"); }
    void ShowEraseStep() override { Note("erase-step"); }
    void ShowProgramStep() override { Note("program-step"); }
    void ShowSuccess() override { Note("success"); }

    std::vector<std::string> Updates() const {
        std::lock_guard lock(FLock);
        return FUpdates;
    }

  private:
    void Note(const std::string& Update) {
        std::lock_guard lock(FLock);
        FUpdates.push_back(Update);
    }
    mutable std::mutex FLock;
    std::vector<std::string> FUpdates;
};

}  // namespace zov::test
