// The record of every device run (--log FILE): one JSON object per run, appended as one
// line once the run has ended and before its result is shown, so that a result seen
// on the screen is on the disk too.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/run_events.h"
#include "bench/station.h"
#include "common/append_file.h"

namespace zov {

// What every line of one process says alike.
struct TRunLogContext {
    std::string Host;
    std::string Program;                   // "zovflash 1.0.0"
    std::optional<std::string> ImagePath;  // absolute; nullopt for the embedded image
    std::string ImageSha256;
    std::string ImageVersion;  // "2.05 PL"
    std::int32_t ImageRecords = 0;
};

// A port as the system knows it at the start of a run.
struct TLogPort {
    std::string ById;    // /dev/serial/by-id/...; empty where unknown
    std::string Serial;  // the USB adapter's serial number; empty where unknown
};

struct TPortDetails;

// Port among the system's Ports: by its name, its by-id name or the device both lead to.
TLogPort LogPortOf(const std::string& Port, const std::vector<TPortDetails>& Ports);

using TWallClock = std::function<std::chrono::system_clock::time_point()>;
using TLogPortLookup = std::function<TLogPort(const std::string& Port)>;

// "2026-12-16T13:05:01.123Z".
std::string UtcTimeText(std::chrono::system_clock::time_point Time);

// What a port shows while its run's line is being written (a hung disk shows it long).
inline constexpr const char* kWritingRecordText = "writing the record\u2026";

// Passes every event on to Next; writes a run's line when its result comes, before the
// result goes on, which then says whether it was recorded. A line that could not be
// written is told as a RecordFailed event, once per line, before its result.
class TRunLog final : public TRunEvents {
  public:
    TRunLog(TAppendFile& File, TRunLogContext Context, TRunEvents& Next, TLogPortLookup Ports,
            TWallClock Now);
    void Report(const TRunEvent& Event) override;
    // A line could not be written: the runs are not all on record.
    bool Failed() const;
    // The runs whose line is being written now ("ttyUSB0 #3 programmed"): what a stop
    // that cannot wait for a hung disk leaves off the record.
    std::vector<std::string> Writing() const;
    // A station's last line: {"session": true, start, end, host, program, image..., the
    // totals per port and in all, exit_code}. Empty when written, else why not.
    std::string AppendSession(std::chrono::system_clock::time_point Start,
                              const std::vector<TStationTotals>& Totals, int ExitCode);

  private:
    struct TQuestion {
        std::string Text;
        bool Yes = false;
        std::string How;
    };
    struct TOpenRun {
        std::chrono::system_clock::time_point Start;
        TLogPort Port;
        std::vector<TQuestion> Questions;
    };

    std::string Line(const TRunEvent& Result, const TOpenRun& Run) const;

    TAppendFile& FFile;
    const TRunLogContext FContext;
    TRunEvents& FNext;
    const TLogPortLookup FPorts;
    const TWallClock FNow;

    mutable std::mutex FLock;
    std::map<std::string, TOpenRun> FRuns;        // by port
    std::map<std::string, std::string> FWriting;  // by port
    bool FFailed = false;
};

}  // namespace zov
