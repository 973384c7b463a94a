// The Linux link: a terminal descriptor, a wake-up descriptor for closing, and the count
// of operations under way, so that the descriptor is closed only after the last one ended.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "serial/line_watch.h"
#include "serial/link_uses.h"
#include "serial/port_link.h"

namespace zov {

class TPortLink : public TLinkBase {
  public:
    TPortLink(int Fd, int WakeFd);
    ~TPortLink();

    int Fd() const { return FFd; }          // only while a use is held
    int WakeFd() const { return FWakeFd; }  // readable once closing was requested

    // The counters as of the last status query, for the error flags of the next one.
    std::int32_t TakeErrorFlags(const std::optional<TLineCounters>& Now);

    // Bytes that reads have taken from the port since it opened.
    std::uint64_t BytesTaken() const { return FBytesTaken.load(); }
    void CountTaken(std::int32_t Count) { FBytesTaken += static_cast<std::uint64_t>(Count); }

    // One character's time on the line at the settings last applied; zero on a device
    // without a line of its own (a pseudo-terminal: no modem lines, nothing paces it).
    std::chrono::nanoseconds CharacterTime() const {
        return std::chrono::nanoseconds(FCharacterNs.load());
    }
    void SetCharacterTime(std::chrono::nanoseconds Time) { FCharacterNs = Time.count(); }

  private:
    void CloseDescriptor();
    void WakeWaiters();

    const int FFd;
    const int FWakeFd;
    std::mutex FCountersMutex;
    std::optional<TLineCounters> FReportedCounters;
    std::atomic<std::uint64_t> FBytesTaken{0};
    std::atomic<std::int64_t> FCharacterNs{0};
};

using TPortUse = TScopedUse<TPortLink>;

// Samples of a descriptor; empty where the device has no such thing.
std::optional<std::uint32_t> ReadModemLines(int Fd);
std::optional<TLineCounters> ReadLineCounters(int Fd);
std::int32_t BytesWaiting(int Fd);  // 0 when unknown

}  // namespace zov
