#include "bench/device_probe.h"

#include <atomic>

#include "handover/main_queue.h"
#include "protocol/datamod.h"
#include "serial/port_identity.h"

namespace zov {

namespace {

// Stands where a run's state would: the receive path sees the identification step and
// says which of the device's two answered first, its running firmware or its loader.
class TProbeTarget final : public TReplyTarget {
  public:
    TFlashState State() const override { return ssIdentify; }
    void MoveState(TFlashState, TFlashState) override {}
    void HandleVersionReply(const std::uint8_t*, std::int32_t) override {
        Take(TPresence::Answered);
    }
    void HandleLoaderReply(TFlashState) override { Take(TPresence::LoaderAnswered); }
    void HandleRefusal(TFlashState) override {}
    // Silent until an answer came.
    TPresence Answer() const { return FAnswer.load(); }
    void Forget() { FAnswer = TPresence::Silent; }

  private:
    void Take(TPresence Answer) {
        TPresence silent = TPresence::Silent;
        FAnswer.compare_exchange_strong(silent, Answer);
    }
    std::atomic<TPresence> FAnswer{TPresence::Silent};
};

}  // namespace

// One open port with what serves it. A data module with no records: a probe sends none,
// and re-keying an image's on every probe would cost more than the probe.
struct TLinkPresence::TOpenPort {
    explicit TOpenPort(TLog& Log) : DataMod(Ui, Log, NoRecords, Target) {}
    TMainQueue Ui;
    TProbeTarget Target;
    const TRecordList NoRecords;
    TDataMod DataMod;
};

TLinkPresence::TLinkPresence(std::string Port, TLog& Log, std::chrono::milliseconds AnswerWait)
    : FPort(std::move(Port)), FLog(Log), FAnswerWait(AnswerWait) {}

TLinkPresence::~TLinkPresence() = default;

bool TLinkPresence::NodeThere() const {
    return PortNodePresent(FPort);
}

void TLinkPresence::Hold(bool On) {
    FHold = On;
    if (!On) {
        FOpen.reset();
    }
}

TPresence TLinkPresence::Probe() {
    if (FOpen && !NodeThere()) {
        FOpen.reset();  // the adapter has gone with its node
        return TPresence::NoPort;
    }
    if (!FOpen) {
        auto open = std::make_unique<TOpenPort>(FLog);
        open->DataMod.Comm.DeviceName = FPort;
        // Received characters are all a probe takes. Any other event would cost a hand-over
        // for nothing ten times a second: the transmitter-empty of every frame sent, a
        // change of the modem lines sampled on a real port. (A run's data module keeps
        // all nine.)
        open->DataMod.Comm.MonitorEvents = {TC32EventState::evRxChar};
        if (!open->DataMod.Comm.Connect()) {
            const TSerialError error = open->DataMod.Comm.LastError();
            if (error.Code == TSerialErrorCode::NotFound) {
                return TPresence::NoPort;
            }
            FRefusal = error.Text;
            return TPresence::Refused;
        }
        open->DataMod.Comm.SetDTR(true);
        open->DataMod.Comm.SetRTS(true);
        FOpen = std::move(open);
    }
    TOpenPort& open = *FOpen;
    open.Target.Forget();
    const bool sent = open.DataMod.SendIdentify().Written;
    // The answer is taken in a hand-over served here, after which the wait looks at once:
    // no need to wake meanwhile to look.
    open.Ui.RunUntil([&open] { return open.Target.Answer() != TPresence::Silent; }, FAnswerWait,
                     FAnswerWait);
    const TPresence answer = open.Target.Answer();
    if (!FHold || !sent) {
        FOpen.reset();
    }
    return answer;
}

}  // namespace zov
