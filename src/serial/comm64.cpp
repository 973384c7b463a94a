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

TComm64::~TComm64() {
    Disconnect();
    ReapRetired();
}

TPortLinkPtr TComm64::CurrentLink() const {
    std::lock_guard Lock(FMutex);
    return FLink;
}

bool TComm64::Connected() const {
    return CurrentLink() != nullptr;
}

std::int32_t TComm64::WaitsUnderWay() const {
    const TPortLinkPtr Link = CurrentLink();
    return Link ? zov::WaitsUnderWay(*Link) : 0;
}

TSerialError TComm64::LastError() const {
    std::lock_guard Lock(FMutex);
    return FLastError;
}

void TComm64::Fail(TSerialError Error) {
    std::lock_guard Lock(FMutex);
    FLastError = std::move(Error);
}

bool TComm64::Connect() {
    FFailCount = 0;
    try {
        Disconnect();
        ReapRetired();
        Fail({});
        TSerialError Error;
        TPortLinkPtr Link = OpenPortLink(DeviceName, Intervals, Error);
        if (!Link) {
            Fail(std::move(Error));
            return false;
        }
        // From here on a failure closes the port again: nothing is left half open.
        if (ReadBufferSize < 0 || WriteBufferSize < 0) {
            RequestClose(*Link);
            Fail({TSerialErrorCode::BadSettings, "negative queue size"});
            return false;
        }
        if (!ConfigurePort(*Link, FLine, {ReadBufferSize, WriteBufferSize}, Error)) {
            RequestClose(*Link);
            Fail(std::move(Error));
            return false;
        }
        std::unique_ptr<TC32Thread> Thread;
        try {
            Thread = std::make_unique<TC32Thread>(
                FUi, Link, MonitorEvents, [this](TC32Thread& Sender, std::uint32_t EventMask) {
                    DispatchFrom(Sender, EventMask);
                });
        } catch (const std::exception& Failure) {
            RequestClose(*Link);
            Fail({TSerialErrorCode::Io, Failure.what()});
            return false;
        }
        std::lock_guard Lock(FMutex);
        FLink = std::move(Link);
        FEventThread = std::move(Thread);
        return true;
    } catch (...) {
        return false;
    }
}

bool TComm64::InsideDispatchOf(const TC32Thread* Thread) const {
    return Thread != nullptr && FUi.IsUiThread() && FDispatching.load() == Thread;
}

void TComm64::Disconnect() {
    TPortLinkPtr Link;
    std::unique_ptr<TC32Thread> Thread;
    {
        std::lock_guard Lock(FMutex);
        Link = std::move(FLink);
        Thread = std::move(FEventThread);
    }
    if (!Link) {
        return;
    }
    if (Thread) {
        Thread->SignalStop();
        Thread->Terminate();
    }
    // Wakes transfers under way; the handle is closed once the last of them has ended.
    RequestClose(*Link);
    if (InsideDispatchOf(Thread.get())) {
        // The thread waits for this very dispatch to return, so it cannot finish now. It
        // purges and releases the port on its way out; Connect and the destructor collect it.
        std::lock_guard Lock(FMutex);
        FRetired.push_back({std::move(Link), std::move(Thread)});
        return;
    }
    WaitClosed(Link, Thread.get());
}

void TComm64::WaitClosed(const TPortLinkPtr& Link, const TC32Thread* Thread) {
    const auto Done = [&] { return (!Thread || Thread->Finished()) && IsClosed(*Link); };
    if (FUi.IsUiThread()) {
        // The thread may be waiting for a hand-over to this thread: keep serving.
        FUi.WaitServing(Done);
        return;
    }
    while (!Done()) {
        if (Thread && !Thread->Finished()) {
            Thread->WaitFinished(std::chrono::milliseconds(20));
        } else {
            WaitPortClosed(*Link, std::chrono::milliseconds(20));
        }
    }
}

void TComm64::ReapRetired() {
    std::vector<TRetired> Retired;
    {
        std::lock_guard Lock(FMutex);
        Retired.swap(FRetired);
    }
    std::vector<TRetired> Kept;
    for (auto& Entry : Retired) {
        if (InsideDispatchOf(Entry.Thread.get())) {
            Kept.push_back(std::move(Entry));
            continue;
        }
        WaitClosed(Entry.Link, Entry.Thread.get());
    }
    if (!Kept.empty()) {
        std::lock_guard Lock(FMutex);
        for (auto& Entry : Kept) {
            FRetired.push_back(std::move(Entry));
        }
    }
}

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
    std::int32_t Result = -1;
    try {
        if (Dest == nullptr) {
            return -1;
        }
        if (TPortLinkPtr Link = CurrentLink()) {
            Result = ReadPort(*Link, Dest, Count, CommTimeout.load());
        }
        CountTransfer(Result);
    } catch (...) {
    }
    return Result;
}

std::int32_t TComm64::WriteBytes(const std::uint8_t* Source, std::int32_t Count) {
    if (Count < 1) {
        return -2;
    }
    std::int32_t Result = -1;
    try {
        if (Source == nullptr) {
            return -1;
        }
        if (TPortLinkPtr Link = CurrentLink()) {
            Result = WritePort(*Link, Source, Count, CommTimeout.load());
        }
        if (Result > 0) {
            std::lock_guard Lock(FMutex);
            if (FEventThread) {
                FEventThread->SignalTxEmpty();
            }
        }
        CountTransfer(Result);
    } catch (...) {
    }
    return Result;
}

bool TComm64::SetDTR(bool Value) {
    const TPortLinkPtr Link = CurrentLink();
    return Link && SetControlLine(*Link, TControlLine::Dtr, Value);
}

bool TComm64::SetRTS(bool Value) {
    const TPortLinkPtr Link = CurrentLink();
    return Link && SetControlLine(*Link, TControlLine::Rts, Value);
}

void TComm64::SetBaudRate(TBaudRate Value) {
    FLine.BaudRate = Value;
    if (const TPortLinkPtr Link = CurrentLink()) {
        ApplyBaudRate(*Link, Value);
    }
}

void TComm64::SetParity(TParity Value) {
    FLine.Parity = Value;
    if (const TPortLinkPtr Link = CurrentLink()) {
        ApplyParity(*Link, Value);
    }
}

void TComm64::SetStopbits(TStopbits Value) {
    FLine.Stopbits = Value;
    if (const TPortLinkPtr Link = CurrentLink()) {
        ApplyStopbits(*Link, Value);
    }
}

void TComm64::SetDatabits(TDatabits Value) {
    FLine.Databits = Value;
    if (const TPortLinkPtr Link = CurrentLink()) {
        ApplyDatabits(*Link, Value);
    }
}

void TComm64::DispatchFrom(TC32Thread& Sender, std::uint32_t EventMask) {
    const TC32Thread* Outer = FDispatching.exchange(&Sender);
    DispatchEvents(EventMask);
    FDispatching = Outer;
}

void TComm64::DispatchEvents(std::uint32_t EventMask) {
    // Failures of the handlers are swallowed here, in one place; Tag then keeps its value.
    try {
        const TPortLinkPtr Link = CurrentLink();
        TPortStatus Status;
        if (Link) {
            Status = TakePortStatus(*Link).value_or(TPortStatus{});
        }
        if ((EventMask & kEvRxChar) && OnRxCharSignal) {
            OnRxCharSignal(*this, Status.BytesWaiting);
        }
        if ((EventMask & kEvRxFlag) && OnRxFlagSignal) {
            OnRxFlagSignal(*this);
        }
        if ((EventMask & kEvCts) && OnCTSSignal) {
            // Skipped where the device cannot tell its modem status.
            if (const auto Cts = Link ? ClearToSend(*Link) : std::nullopt) {
                OnCTSSignal(*this, *Cts);
            }
        }
        if ((EventMask & kEvBreak) && OnBreakSignal) {
            OnBreakSignal(*this);
        }
        if ((EventMask & kEvDsr) && OnDSRSignal) {
            OnDSRSignal(*this, !Status.DsrHold);
        }
        if ((EventMask & kEvErr) && OnErrorSignal) {
            OnErrorSignal(*this, Status.Errors);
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
