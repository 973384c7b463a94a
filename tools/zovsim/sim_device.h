// The ZOV-100 as seen from the line: running firmware, loader, memory and the faults
// asked for. Pure logic: bytes and the time of their arrival in, answers out.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zovsim/frame_reader.h"
#include "zovsim/sim_memory.h"
#include "zovsim/sim_options.h"
#include "zovsim/sim_report.h"

namespace zov {

struct TSimAnswer {
    std::vector<std::uint8_t> Bytes;
    bool HangUpAfter = false;            // close the line once these bytes are out
    std::chrono::milliseconds Delay{0};  // held back this much beyond the reply delay
    const char* Kind = "answer";         // as the report names it
};

class TSimDevice {
  public:
    using TSteadyClock = std::chrono::steady_clock;

    explicit TSimDevice(TSimOptions Options);

    // Bytes from the programmer; returns what the device sends back, in order.
    std::vector<TSimAnswer> Receive(const std::uint8_t* Data, std::size_t Length,
                                    TSteadyClock::time_point Now);

    const TSimReport& Report() const { return FReport; }
    const TSimMemory& Memory() const { return FMemory; }
    bool InLoader() const { return FInLoader; }

  private:
    void Handle(const TRxFrame& Frame, std::vector<TSimAnswer>& Out);
    // Passes Fresh on, or holds it back as the late-answer faults ask.
    void AnswerOrHold(const TRxFrame& Frame, std::vector<TSimAnswer> Fresh,
                      std::vector<TSimAnswer>& Out);
    void HandleInFirmware(const TRxFrame& Frame, std::vector<TSimAnswer>& Out);
    void HandleInLoader(const TRxFrame& Frame, std::vector<TSimAnswer>& Out);
    void HandleRecord(const TRxFrame& Frame, std::vector<TSimAnswer>& Out);

    // Answer of the loader: the request's header, then Plain scrambled from State.
    void AnswerScrambled(const TRxFrame& Request, const std::vector<std::uint8_t>& Plain,
                         std::uint16_t State, std::vector<TSimAnswer>& Out, bool HangUpAfter);
    void Send(std::vector<std::uint8_t> Bytes, const char* Kind, std::vector<TSimAnswer>& Out,
              bool HangUpAfter);
    void Error(std::string Text);
    void Log(const char* Dir, const char* Kind, std::vector<std::uint8_t> Bytes);

    TSimOptions FOptions;
    TFrameReader FReader;
    TSimReport FReport;
    TSimMemory FMemory;
    std::optional<TSteadyClock::time_point> FFirstByte;
    TSteadyClock::time_point FNow{};
    bool FInLoader;
    bool FWriteOpen = false;  // between the start-of-write and end-of-write commands
    bool FHungUp = false;
    bool FResetDone = false;
    bool FNoisePending;
    int FAnswersSent = 0;
    std::map<std::vector<std::uint8_t>, int> FRecordIndexByFrame;
    std::set<int> FAckedRecords;
    std::map<int, int> FEraseWithheld;
    std::map<int, int> FRecordWithheld;
    std::map<int, int> FEraseFailures;
    std::map<int, int> FRecordAnswersLost;
    // The record that the frame being handled carries, once it has been counted.
    std::optional<int> FFrameRecord;
    std::map<TSimCommandId, std::vector<TSimAnswer>> FHeld;
};

}  // namespace zov
