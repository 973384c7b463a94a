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

constexpr int ExitCode(TRunOutcome Outcome) {
    return static_cast<int>(Outcome);
}

// A run's ending once its record has been written: a device programmed but not on
// record has not been programmed for the one who reads the record.
constexpr TRunOutcome RecordedOutcome(TRunOutcome Outcome, bool RecordFailed) {
    return Outcome == TRunOutcome::Programmed && RecordFailed ? TRunOutcome::Failed : Outcome;
}

// A station's ending: programmed only when every device was, and all of it is on record.
constexpr TRunOutcome StationOutcome(bool AllProgrammed, bool RecordFailed) {
    return RecordedOutcome(AllProgrammed ? TRunOutcome::Programmed : TRunOutcome::Failed,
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
