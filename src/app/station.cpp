/*
 * Runs one thread per port, each looping over devices inside a slot that owns what the port needs.
 * The loop probes for a device, then calls back into the slot, which builds a new TPortRun for it.
 * The run's events pass through the numbering wrapper to the shared sink; the loop's waiting
 * events carry their own number and go there directly. Stop has to come before Wait, or the joins
 * do not return.
 */
#include "app/station.h"

#include "app/device_probe.h"
#include "app/port_group.h"

namespace zov {

namespace {

// A run's events with the number of its device on the port.
class TNumberedEvents final : public TRunEvents {
  public:
    explicit TNumberedEvents(TRunEvents& Events) : FEvents(Events) {}
    void Report(const TRunEvent& Event) override {
        // The event is const to its receivers, so the number goes into a copy.
        TRunEvent numbered = Event;
        numbered.Device = Device;
        FEvents.Report(numbered);
    }
    int Device = 0;  // set by the port's thread between runs

  private:
    TRunEvents& FEvents;
};

}  // namespace

struct TStation::TSlot {
    // Prefixed: the trace lines carry the port, as with several ports they must.
    TSlot(TStation& Station, const std::string& Port, bool Prefixed)
        : PortLog(Station.FLog, Port),
          Trace(Prefixed ? PortLog : Station.FLog),
          Presence(Port, Station.FImage.Records, Trace),
          Numbered(Station.FEvents),
          Loop(
              Port, Presence,
              [this, &Station, Port](int Device) {
                  // The run reports through Numbered, so the number has to be in place before the
                  // run starts.
                  Numbered.Device = Device;
                  TPortRun run(Port, Station.FImage, Station.FLimits, Station.FAnswers, Numbered,
                               Trace, Station.FClock, Station.FQuestionTurn);
                  return run.Run(Station.FStop);
              },
              Station.FEvents, Station.FClock, Station.FPace) {}

    // Members are built in this order, and each of the next ones relies on it: Trace may refer to
    // PortLog, Presence uses Trace, Loop uses Presence.
    TPortLog PortLog;
    TLog& Trace;
    TLinkPresence Presence;
    TNumberedEvents Numbered;
    TStationPort Loop;
    std::thread Thread;
};

TStation::TStation(const TRunImage& Image, TRunLimits Limits, TAnswers& Answers, TRunEvents& Events,
                   TLog& Log, TClock& Clock, TStationPace Pace)
    : FImage(Image),
      FLimits(Limits),
      FAnswers(Answers),
      FEvents(Events),
      FLog(Log),
      FClock(Clock),
      FPace(Pace) {}

TStation::~TStation() {
    Stop();
    Wait();
}

void TStation::Start(const std::vector<std::string>& Ports) {
    for (const std::string& port : Ports) {
        FSlots.push_back(std::make_unique<TSlot>(*this, port, Ports.size() > 1));
    }
    // Threads start once the list is complete. Slots live on the heap, so the pointer a thread
    // keeps does not depend on the vector's storage.
    for (auto& slot : FSlots) {
        TSlot* s = slot.get();
        s->Thread = std::thread([this, s] { s->Loop.Run(FStop); });
    }
}

void TStation::Wait() {
    for (auto& slot : FSlots) {
        // A joined thread is no longer joinable, so the destructor's Wait may follow an earlier
        // one.
        if (slot->Thread.joinable()) {
            slot->Thread.join();
        }
    }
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
        // Interrupted runs count as failed too; with no finished run the answer is true.
        if (slot->Loop.Counts().Failed > 0) {
            return false;
        }
    }
    return true;
}

}  // namespace zov
