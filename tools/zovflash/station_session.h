// zovflash --station from its start to its exit code: the ports' threads, the operator's
// stop, a record that failed (no more boards), a rotation's SIGHUP, and a stop that a
// hung record file cannot hold up for longer than a bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/run_view.h"
#include "bench/answers.h"
#include "bench/run_bounds.h"
#include "bench/run_events.h"
#include "bench/station_port.h"
#include "common/append_file.h"
#include "flash_view.h"
#include "run_log.h"
#include "run_signals.h"
#include "text/log_line.h"

namespace zov {

struct TStationOptions {
    bool WaitStart = false;  // each board starts on a line of standard input
    TStationPace Pace;
    // How long a stop waits for the record lines still being written.
    std::uint32_t RecordWaitMs = 5000;
    // --after: the command run after each programmed board; empty: none.
    std::string After;
};

// Null RunLog and LogFile: no record file.
int RunStationSession(const std::vector<std::string>& Ports, const TRunImage& Image,
                      TRunLimits Limits, TAnswers& Answers, TRunEvents& Events, TFlashView& View,
                      TLog& Trace, TClock& Clock, TStopSignals& Signals, TRunLog* RunLog,
                      TAppendFile* LogFile, const TStationOptions& Options);

}  // namespace zov
