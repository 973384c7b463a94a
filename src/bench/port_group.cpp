#include "bench/port_group.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace zov {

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
    for (int number = 1; std::getline(In, line); ++number) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const auto last = line.find_last_not_of(" \t\r");
        std::string name = line.substr(first, last - first + 1);
        const auto control = std::find_if(name.begin(), name.end(), [](char C) {
            return static_cast<unsigned char>(C) < 0x20 || C == 0x7F;
        });
        if (control != name.end()) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(*control));
            throw std::runtime_error("line " + std::to_string(number) +
                                     ": a port name holds the control character " + code);
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::pair<std::string, std::string>> RepeatedPort(
    const std::vector<std::string>& Ports,
    const std::function<std::string(const std::string&)>& Identity) {
    std::map<std::string, std::string> seen;
    for (const std::string& port : Ports) {
        const auto [first, added] = seen.emplace(Identity(port), port);
        if (!added) {
            return std::pair{first->second, port};
        }
    }
    return std::nullopt;
}

TRunOutcome RunOrReport(TPortRun& Run, const std::atomic<bool>& Stop, TRunEvents& Events,
                        const std::string& Port) {
    try {
        return Run.Run(Stop);
    } catch (const std::exception& e) {
        // The system refused the run a thread or memory: it ends failed, and says why.
        TRunEvent result;
        result.Kind = TRunEvent::TKind::Result;
        result.Port = Port;
        result.Outcome = TRunOutcome::Failed;
        result.Text = std::string("the run could not go on: ") + e.what();
        Events.Report(result);
        return TRunOutcome::Failed;
    }
}

TPortGroup::TPortGroup(const TRunImage& Image, TRunLimits Limits, TAnswers& Answers,
                       TRunEvents& Events, TLog& Log, TClock& Clock)
    : FImage(Image),
      FLimits(Limits),
      FAnswers(Answers),
      FEvents(Events),
      FLog(Log),
      FClock(Clock) {}

TPortGroup::~TPortGroup() {
    Stop();
    Wait();
}

void TPortGroup::Start(const std::vector<std::string>& Ports) {
    const bool prefixed = Ports.size() > 1;
    for (const std::string& port : Ports) {
        auto slot = std::make_unique<TSlot>();
        slot->Port = port;
        slot->Log = std::make_unique<TPortLog>(FLog, port);
        TLog& log = prefixed ? static_cast<TLog&>(*slot->Log) : FLog;
        slot->Run = std::make_unique<TPortRun>(port, FImage, FLimits, FAnswers, FEvents, log,
                                               FClock, FQuestionTurn);
        FSlots.push_back(std::move(slot));
    }
    FRunning += static_cast<int>(FSlots.size());
    try {
        FThreads.Start(FSlots.size(), [this](std::size_t Index) {
            TSlot& slot = *FSlots[Index];
            slot.Outcome = RunOrReport(*slot.Run, FStop, FEvents, slot.Port);
            std::lock_guard lock(FRunningLock);
            --FRunning;
            FRunEnded.notify_all();
        });
    } catch (const TTooManyPorts&) {
        FRunning = 0;  // the started runs have ended; the others never begin
        throw;
    }
}

bool TPortGroup::WaitFinished(std::chrono::milliseconds Limit) {
    std::unique_lock lock(FRunningLock);
    return FRunEnded.wait_for(lock, Limit, [this] { return Finished(); });
}

std::vector<TRunOutcome> TPortGroup::Wait() {
    FThreads.Join();
    std::vector<TRunOutcome> outcomes;
    for (auto& slot : FSlots) {
        outcomes.push_back(slot->Outcome);
    }
    return outcomes;
}

}  // namespace zov
