#include "serial/comm64.h"

#include <utility>

namespace zov {

namespace {
// The fourth failed transfer in a row closes the port.
constexpr std::int32_t kFailuresTolerated = 3;
}  // namespace

TComm64::TComm64(TUiThread& Ui) : FUi(Ui) {
    CommTimeout = kDefaultCommTimeout;
}

// Disconnect comes first because it may itself add an entry to FRetired, which ReapRetired then
// waits for.
TComm64::~TComm64() {
    Disconnect();
    ReapRetired();
}

TPortLinkPtr TComm64::CurrentLink() const {
    std::lock_guard lock(FMutex);
    return FLink;
}

bool TComm64::Connected() const {
    return CurrentLink() != nullptr;
}

std::int32_t TComm64::WaitsUnderWay() const {
    const TPortLinkPtr link = CurrentLink();
    return link ? zov::WaitsUnderWay(*link) : 0;
}

TSerialError TComm64::LastError() const {
    std::lock_guard lock(FMutex);
    return FLastError;
}

void TComm64::Fail(TSerialError Error) {
    std::lock_guard lock(FMutex);
    FLastError = std::move(Error);
}

bool TComm64::Connect() {
    FFailCount = 0;
    try {
        Disconnect();
        ReapRetired();
        Fail({});
        TSerialError error;
        TPortLinkPtr link = OpenPortLink(DeviceName, Intervals, error);
        if (!link) {
            Fail(std::move(error));
            return false;
        }
        // From here on a failure closes the port again: nothing is left half open.
        if (ReadBufferSize < 0 || WriteBufferSize < 0) {
            RequestClose(*link);
            Fail({TSerialErrorCode::BadSettings, "negative queue size"});
            return false;
        }
        if (!ConfigurePort(*link, FLine, {ReadBufferSize, WriteBufferSize}, error)) {
            RequestClose(*link);
            Fail(std::move(error));
            return false;
        }
        std::unique_ptr<TC32Thread> thread;
        try {
            thread = std::make_unique<TC32Thread>(
                FUi, link, MonitorEvents, [this](TC32Thread& Sender, std::uint32_t EventMask) {
                    DispatchFrom(Sender, EventMask);
                });
        } catch (const std::exception& failure) {
            RequestClose(*link);
            Fail({TSerialErrorCode::Io, failure.what()});
            return false;
        }
        std::lock_guard lock(FMutex);
        FLink = std::move(link);
        FEventThread = std::move(thread);
        return true;
    } catch (...) {
        return false;
    }
}

// True only on the user interface thread while a handler called for Thread is still on the stack;
// waiting for Thread there would never end.
bool TComm64::InsideDispatchOf(const TC32Thread* Thread) const {
    return Thread != nullptr && FUi.IsUiThread() && FDispatching.load() == Thread;
}

void TComm64::Disconnect() {
    TPortLinkPtr link;
    std::unique_ptr<TC32Thread> thread;
    {
        std::lock_guard lock(FMutex);
        link = std::move(FLink);
        thread = std::move(FEventThread);
    }
    if (!link) {
        return;
    }
    if (thread) {
        thread->SignalStop();
        thread->Terminate();
    }
    // Wakes transfers under way; the handle is closed once the last of them has ended.
    RequestClose(*link);
    if (InsideDispatchOf(thread.get())) {
        // The thread waits for this very dispatch to return, so it cannot finish now. It
        // purges and releases the port on its way out; Connect and the destructor collect it.
        std::lock_guard lock(FMutex);
        FRetired.push_back({std::move(link), std::move(thread)});
        return;
    }
    WaitClosed(link, thread.get());
}

void TComm64::WaitClosed(const TPortLinkPtr& Link, const TC32Thread* Thread) {
    const auto done = [&] { return (!Thread || Thread->Finished()) && IsClosed(*Link); };
    if (FUi.IsUiThread()) {
        // The thread may be waiting for a hand-over to this thread: keep serving.
        FUi.WaitServing(done);
        return;
    }
    while (!done()) {
        if (Thread && !Thread->Finished()) {
            Thread->WaitFinished(std::chrono::milliseconds(20));
        } else {
            WaitPortClosed(*Link, std::chrono::milliseconds(20));
        }
    }
}

void TComm64::ReapRetired() {
    std::vector<TRetired> retired;
    {
        std::lock_guard lock(FMutex);
        retired.swap(FRetired);
    }
    std::vector<TRetired> kept;
    for (auto& entry : retired) {
        if (InsideDispatchOf(entry.Thread.get())) {
            kept.push_back(std::move(entry));
            continue;
        }
        WaitClosed(entry.Link, entry.Thread.get());
    }
    if (!kept.empty()) {
        std::lock_guard lock(FMutex);
        for (auto& entry : kept) {
            FRetired.push_back(std::move(entry));
        }
    }
}

// Reads and writes share one count, and a result of 0 counts as a failure like a negative one.
// Three failures leave the count at 3, which is tolerated; the next makes it 4 and disconnects.
// One successful transfer in between starts again from 0.
void TComm64::CountTransfer(std::int32_t Result) {
    if (Result > 0) {
        FFailCount = 0;
        return;
    }
    if (++FFailCount > kFailuresTolerated) {
        Disconnect();
    }
}

std::int32_t TComm64::ReadBytes(std::uint8_t* Dest, std::int32_t Count) {
    if (Count < 1) {
        return -1;
    }
    std::int32_t result = -1;
    try {
        if (Dest == nullptr) {
            return -1;
        }
        if (TPortLinkPtr link = CurrentLink()) {
            result = ReadPort(*link, Dest, Count, CommTimeout.load());
        }
        CountTransfer(result);
    } catch (...) {
    }
    return result;
}

std::int32_t TComm64::WriteBytes(const std::uint8_t* Source, std::int32_t Count) {
    if (Count < 1) {
        return -2;
    }
    std::int32_t result = -1;
    try {
        if (Source == nullptr) {
            return -1;
        }
        if (TPortLinkPtr link = CurrentLink()) {
            result = WritePort(*link, Source, Count, CommTimeout.load());
        }
        if (result > 0) {
            std::lock_guard lock(FMutex);
            if (FEventThread) {
                FEventThread->SignalTxEmpty();
            }
        }
        CountTransfer(result);
    } catch (...) {
    }
    return result;
}

bool TComm64::SetDTR(bool Value) {
    const TPortLinkPtr link = CurrentLink();
    return link && SetControlLine(*link, TControlLine::Dtr, Value);
}

bool TComm64::SetRTS(bool Value) {
    const TPortLinkPtr link = CurrentLink();
    return link && SetControlLine(*link, TControlLine::Rts, Value);
}

void TComm64::SetBaudRate(TBaudRate Value) {
    FLine.BaudRate = Value;
    if (const TPortLinkPtr link = CurrentLink()) {
        ApplyBaudRate(*link, Value);
    }
}

void TComm64::SetParity(TParity Value) {
    FLine.Parity = Value;
    if (const TPortLinkPtr link = CurrentLink()) {
        ApplyParity(*link, Value);
    }
}

void TComm64::SetStopbits(TStopbits Value) {
    FLine.Stopbits = Value;
    if (const TPortLinkPtr link = CurrentLink()) {
        ApplyStopbits(*link, Value);
    }
}

void TComm64::SetDatabits(TDatabits Value) {
    FLine.Databits = Value;
    if (const TPortLinkPtr link = CurrentLink()) {
        ApplyDatabits(*link, Value);
    }
}

void TComm64::DispatchFrom(TC32Thread& Sender, std::uint32_t EventMask) {
    const TC32Thread* outer = FDispatching.exchange(&Sender);
    DispatchEvents(EventMask);
    FDispatching = outer;
}

void TComm64::DispatchEvents(std::uint32_t EventMask) {
    // Failures of the handlers are swallowed here, in one place; Tag then keeps its value.
    try {
        const TPortLinkPtr link = CurrentLink();
        TPortStatus status;
        if (link) {
            status = TakePortStatus(*link).value_or(TPortStatus{});
        }
        if ((EventMask & kEvRxChar) && OnRxCharSignal) {
            OnRxCharSignal(*this, status.BytesWaiting);
        }
        if ((EventMask & kEvRxFlag) && OnRxFlagSignal) {
            OnRxFlagSignal(*this);
        }
        if ((EventMask & kEvCts) && OnCTSSignal) {
            // Skipped where the device cannot tell its modem status.
            if (const auto cts = link ? ClearToSend(*link) : std::nullopt) {
                OnCTSSignal(*this, *cts);
            }
        }
        if ((EventMask & kEvBreak) && OnBreakSignal) {
            OnBreakSignal(*this);
        }
        if ((EventMask & kEvDsr) && OnDSRSignal) {
            OnDSRSignal(*this, !status.DsrHold);
        }
        if ((EventMask & kEvErr) && OnErrorSignal) {
            OnErrorSignal(*this, status.Errors);
        }
        if ((EventMask & kEvRing) && OnRingSignal) {
            OnRingSignal(*this);
        }
        if ((EventMask & kEvRlsd) && OnRLSDSignal) {
            OnRLSDSignal(*this);
        }
        if ((EventMask & kEvTxEmpty) && OnTxEmptySignal) {
            OnTxEmptySignal(*this);
        }
        Tag = EventMask;
    } catch (...) {
    }
}

}  // namespace zov
