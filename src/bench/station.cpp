#include "bench/station.h"

#include "bench/device_probe.h"
#include "bench/port_group.h"
#include "protocol/run_keys.h"

#include <random>

namespace zov {

namespace {

// A run's events with the number of its device on the port.
class TNumberedEvents final : public TRunEvents {
  public:
    explicit TNumberedEvents(TRunEvents& Events) : FEvents(Events) {}
    void Report(const TRunEvent& Event) override {
        TRunEvent numbered = Event;
        numbered.Device = Device;
        numbered.BoardId = BoardId;
        FEvents.Report(numbered);
    }
    // Set by the port's thread between runs.
    int Device = 0;
    std::string BoardId;

  private:
    TRunEvents& FEvents;
};

}  // namespace

struct TStation::TSlot {
    // Prefixed: the trace lines carry the port, as with several ports they must.
    TSlot(TStation& Station, const std::string& Port, bool Prefixed)
        : PortLog(Station.FLog, Port),
          Trace(Prefixed ? PortLog : Station.FLog),
          Presence(Port, Trace),
          Numbered(Station.FEvents),
          Loop(
              Port, Presence,
              [this, &Station, Port](int Device, const std::string& BoardId) {
                  Numbered.Device = Device;
                  Numbered.BoardId = BoardId;
                  TPortRun run(Port, Station.FImage, Station.FLimits, Station.FAnswers, Numbered,
                               Trace, Station.FClock, Station.FQuestionTurn,
                               [this] { return Keys.Draw(); });
                  const TRunOutcome outcome = RunOrReport(run, Station.FStop, Numbered, Port);
                  Keys.EndRun();
                  return TBoardRun{outcome, run.LeftInLoader()};
              },
              Station.FEvents, Station.FClock, Station.FPace, Station.FTrigger,
              &Station.FNoMoreWake) {}

    TPortLog PortLog;
    TLog& Trace;
    TLinkPresence Presence;
    TNumberedEvents Numbered;
    // Each port's own generator, seeded apart, that keeps its earlier runs' keys out.
    std::mt19937 Random{std::random_device{}()};
    TPortKeys Keys{[this] {
        return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 0xFFFE)(Random));
    }};
    TStationPort Loop;
};

TStation::TStation(const TRunImage& Image, TRunLimits Limits, TAnswers& Answers, TRunEvents& Events,
                   TLog& Log, TClock& Clock, TStationPace Pace, TStartTrigger* Trigger)
    : FImage(Image),
      FLimits(Limits),
      FAnswers(Answers),
      FEvents(Events),
      FLog(Log),
      FClock(Clock),
      FPace(Pace),
      FTrigger(Trigger) {}

TStation::~TStation() {
    Stop();
    Wait();
}

void TStation::Start(const std::vector<std::string>& Ports) {
    for (const std::string& port : Ports) {
        FSlots.push_back(std::make_unique<TSlot>(*this, port, Ports.size() > 1));
    }
    FRunning += static_cast<int>(FSlots.size());
    try {
        FThreads.Start(FSlots.size(), [this](std::size_t Index) {
            FSlots[Index]->Loop.Run(FStop, FNoMore);
            --FRunning;
        });
    } catch (const TTooManyPorts&) {
        FRunning = 0;
        throw;
    }
}

void TStation::Stop() {
    FStop = true;
    FNoMore = true;
    FNoMoreWake.Wake();
    if (FTrigger) {
        FTrigger->Wake();
    }
}

void TStation::StopTaking() {
    FNoMore = true;
    FNoMoreWake.Wake();
    if (FTrigger) {
        FTrigger->Wake();
    }
}

void TStation::Wait() {
    FThreads.Join();
}

std::vector<TStationTotals> TStation::Totals() const {
    std::vector<TStationTotals> totals;
    for (const auto& slot : FSlots) {
        totals.push_back({slot->Loop.Port(), slot->Loop.Counts()});
    }
    return totals;
}

bool TStation::AllProgrammed() const {
    for (const auto& slot : FSlots) {
        if (slot->Loop.Counts().Failed > 0) {
            return false;
        }
    }
    return true;
}

}  // namespace zov
