/*
 * Opens the port, sends one identification request and waits briefly for any reply. The data
 * module reports a reply to a target that only raises a flag, and the queue run on the calling
 * thread ends its wait on that flag. Queue, target and module live for one call.
 */
#include "app/device_probe.h"

#include <atomic>

#include "handover/main_queue.h"
#include "protocol/datamod.h"
#include "serial/port_identity.h"

namespace zov {

namespace {

// Stands where a run's state would: the receive path sees the identification step and
// says only whether anything answered.
class TProbeTarget final : public TReplyTarget {
  public:
    TFlashState State() const override { return ssIdentify; }
    void MoveState(TFlashState, TFlashState) override {}
    void HandleVersionReply(const std::uint8_t*, std::int32_t) override { FAnswered = true; }
    void HandleLoaderReply(TFlashState) override { FAnswered = true; }
    bool Answered() const { return FAnswered.load(); }

  private:
    std::atomic<bool> FAnswered{false};
};

}  // namespace

TLinkPresence::TLinkPresence(std::string Port, TLog& Log) : FPort(std::move(Port)), FLog(Log) {}

bool TLinkPresence::NodeThere() const {
    return PortNodePresent(FPort);
}

TPresence TLinkPresence::Probe() {
    // Declared before the module that is given them, so that they are destroyed after it.
    TMainQueue ui;
    TProbeTarget target;
    const TRecordList noRecords;
    TDataMod dataMod(ui, FLog, noRecords, target);
    dataMod.Comm.DeviceName = FPort;
    if (!dataMod.Comm.Connect()) {
        const TSerialError error = dataMod.Comm.LastError();
        if (error.Code == TSerialErrorCode::NotFound) {
            return TPresence::NoPort;
        }
        // Later probes do not clear this text, so it describes the last probe only when that one
        // returned Refused.
        FRefusal = error.Text;
        return TPresence::Refused;
    }
    dataMod.Comm.SetDTR(true);
    dataMod.Comm.SetRTS(true);
    dataMod.SendIdentify();
    ui.RunUntil([&target] { return target.Answered(); }, kAnswerWait);
    dataMod.Comm.Disconnect();
    return target.Answered() ? TPresence::Answered : TPresence::Silent;
}

}  // namespace zov
