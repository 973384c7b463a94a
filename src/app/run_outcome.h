// How a programming run ends, and the exit codes of every program: zovflash, both
// wizards and the tools take their codes from this one table.
#pragma once

namespace zov {

// A run's ending; the value is the exit code.
enum class TRunOutcome {
    Programmed = 0,
    Failed = 1,
    PortNotOpened = 4,
    WrongDevice = 5,
    Declined = 6,
    Interrupted = 130,
};

// The codes of endings that are not a run's, and of the other tools.
inline constexpr int kExitOk = 0;            // zovimg, zovsim: done
inline constexpr int kExitFailed = 1;        // zovimg: bad input or a refused container;
                                             // zovsim: the line or a file failed
inline constexpr int kExitUsage = 2;         // a command line the program does not take
inline constexpr int kExitImageRefused = 3;  // zovflash, zovprog: the image was refused
inline constexpr int kExitNotRecorded = 7;   // zovflash: a run's record line was not written

constexpr int ExitCode(TRunOutcome Outcome) {
    return static_cast<int>(Outcome);
}

// The process's exit code once the runs' record lines have been written: a line that
// could not be written is a code of its own, whatever the runs did, for the one who
// reads the record has not been told of them.
constexpr int RecordedExitCode(TRunOutcome Outcome, bool RecordFailed) {
    return RecordFailed ? kExitNotRecorded : ExitCode(Outcome);
}

// A station's exit code: 0 only when every device was programmed and all of it is on
// record.
constexpr int StationExitCode(bool AllProgrammed, bool RecordFailed) {
    return RecordedExitCode(AllProgrammed ? TRunOutcome::Programmed : TRunOutcome::Failed,
                            RecordFailed);
}

// The ending as machine-readable output names it.
constexpr const char* OutcomeName(TRunOutcome Outcome) {
    switch (Outcome) {
        case TRunOutcome::Programmed:
            return "programmed";
        case TRunOutcome::Failed:
            return "failed";
        case TRunOutcome::PortNotOpened:
            return "port_not_opened";
        case TRunOutcome::WrongDevice:
            return "wrong_device";
        case TRunOutcome::Declined:
            return "declined";
        case TRunOutcome::Interrupted:
            return "interrupted";
    }
    return "unknown";
}

}  // namespace zov
