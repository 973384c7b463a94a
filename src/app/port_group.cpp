/*
 * Runs one TPortRun per port on its own thread and gathers the results, with helpers that read
 * port names, find a repeat and reduce many outcomes to one. Start builds the slots and launches
 * the threads; Wait joins them and collects what they stored. The stop flag, the running count and
 * the question turn are shared by the threads of a group.
 */
#include "app/port_group.h"

#include <algorithm>
#include <set>

namespace zov {

// Programmed is what remains when nothing in kPriority is found, so a new kind of outcome must be
// added there or it would count as success. Programmed, Declined and Failed together give Failed.
TRunOutcome CombinedOutcome(const std::vector<TRunOutcome>& Outcomes) {
    // The whole group stopped first, then a device left half done, then what the
    // operator must look at on the device, the cable, the answer.
    static constexpr TRunOutcome kPriority[] = {TRunOutcome::Interrupted, TRunOutcome::Failed,
                                                TRunOutcome::WrongDevice,
                                                TRunOutcome::PortNotOpened, TRunOutcome::Declined};
    for (const TRunOutcome candidate : kPriority) {
        if (std::find(Outcomes.begin(), Outcomes.end(), candidate) != Outcomes.end()) {
            return candidate;
        }
    }
    return TRunOutcome::Programmed;
}

std::vector<std::string> ReadPortNames(std::istream& In) {
    std::vector<std::string> names;
    std::string line;
    while (std::getline(In, line)) {
        // The '\r' drops the line end of a file written on Windows: "  COM3 \r" has first 2 and
        // last 5, which leaves the 4 characters "COM3".
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const auto last = line.find_last_not_of(" \t\r");
        names.push_back(line.substr(first, last - first + 1));
    }
    return names;
}

// Names are compared as exact text, and the first repeat met is returned: a, b, b, a gives b.
std::optional<std::string> RepeatedPort(const std::vector<std::string>& Ports) {
    std::set<std::string> seen;
    for (const std::string& port : Ports) {
        if (!seen.insert(port).second) {
            return port;
        }
    }
    return std::nullopt;
}

TPortGroup::TPortGroup(const TRunImage& Image, TRunLimits Limits, TAnswers& Answers,
                       TRunEvents& Events, TLog& Log, TClock& Clock)
    : FImage(Image),
      FLimits(Limits),
      FAnswers(Answers),
      FEvents(Events),
      FLog(Log),
      FClock(Clock) {}

// Destroying a thread that is still joinable ends the program, so the runs are joined before the
// slots go.
TPortGroup::~TPortGroup() {
    Stop();
    Wait();
}

void TPortGroup::Start(const std::vector<std::string>& Ports) {
    const bool prefixed = Ports.size() > 1;
    for (const std::string& port : Ports) {
        auto slot = std::make_unique<TSlot>();
        slot->Log = std::make_unique<TPortLog>(FLog, port);
        TLog& log = prefixed ? static_cast<TLog&>(*slot->Log) : FLog;
        slot->Run = std::make_unique<TPortRun>(port, FImage, FLimits, FAnswers, FEvents, log,
                                               FClock, FQuestionTurn);
        FSlots.push_back(std::move(slot));
    }
    // Counted before the first thread starts; otherwise a quick run could bring the count to 0
    // while others had yet to begin.
    FRunning += static_cast<int>(FSlots.size());
    for (auto& slot : FSlots) {
        TSlot* s = slot.get();
        s->Thread = std::thread([this, s] {
            s->Outcome = s->Run->Run(FStop);
            // Taking the lock keeps the decrement from falling between WaitFinished's check and
            // its sleep, where the wake-up would be lost. The outcome is already stored by then.
            std::lock_guard lock(FRunningLock);
            --FRunning;
            FRunEnded.notify_all();
        });
    }
}

bool TPortGroup::WaitFinished(std::chrono::milliseconds Limit) {
    std::unique_lock lock(FRunningLock);
    return FRunEnded.wait_for(lock, Limit, [this] { return Finished(); });
}

std::vector<TRunOutcome> TPortGroup::Wait() {
    std::vector<TRunOutcome> outcomes;
    for (auto& slot : FSlots) {
        // A thread can be joined only once, and the destructor waits again after a caller's own
        // Wait.
        if (slot->Thread.joinable()) {
            slot->Thread.join();
        }
        outcomes.push_back(slot->Outcome);
    }
    return outcomes;
}

}  // namespace zov
