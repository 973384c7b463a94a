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

    // The line bytes are the frames' lengths: version or loader-entry request 5 and
    // probe 8, erase and start 6, end 7, final 6.
    TSendOutcome SendIdentify() override { return Note("identify", 13); }
    TSendOutcome SendLoaderEntry() override { return Note("loader-entry", 13); }
    TSendOutcome SendErase(int Bank) override { return Note("erase" + std::to_string(Bank), 6); }
    TSendOutcome SendWriteStart() override { return Note("write-start", 6); }
    TSendOutcome SendRecord(std::int32_t Index) override {
        return Note("record" + std::to_string(Index), RecordFrameBytes);
    }
    TSendOutcome SendEnd() override { return Note("end", 7); }
    TSendOutcome SendFinalize() override {
        TSendOutcome sent = Note("final", 6);
        sent.Written = FinalWritten;
        return sent;
    }

    // What SendFinalize reports: false plays a line that fails the write.
    bool FinalWritten = true;
    // The length of every record's frame: 11 for one data byte, 266 for 256.
    std::int32_t RecordFrameBytes = 11;
    // How long each send's write takes on the clock (a write that waits for the line).
    std::uint32_t WriteMilliseconds = 0;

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
    TSendOutcome Note(const std::string& Command, std::int32_t LineBytes) {
        {
            std::lock_guard lock(FLock);
            FSent.push_back({Command, FClock.TickCount()});
        }
        if (WriteMilliseconds > 0) {
            FClock.Sleep(WriteMilliseconds);
        }
        if (OnSend) {
            OnSend(Command);
        }
        return {LineBytes, true};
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
    void ShowEraseNotice(const TEraseNotice& Notice) override {
        std::lock_guard lock(FLock);
        FNotices.push_back(Notice);
    }

    std::vector<std::string> Updates() const {
        std::lock_guard lock(FLock);
        return FUpdates;
    }
    std::vector<TEraseNotice> Notices() const {
        std::lock_guard lock(FLock);
        return FNotices;
    }

  private:
    void Note(const std::string& Update) {
        std::lock_guard lock(FLock);
        FUpdates.push_back(Update);
    }
    mutable std::mutex FLock;
    std::vector<std::string> FUpdates;
    std::vector<TEraseNotice> FNotices;
};

}  // namespace zov::test
