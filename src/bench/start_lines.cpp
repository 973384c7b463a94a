#include "bench/start_lines.h"

#include <algorithm>

namespace zov {

TStartLines::TStartLines(std::vector<std::string> Ports)
    : FPorts(std::move(Ports)), FWaitedBefore(FPorts.size() + 1, false) {}

void TStartLines::Feed(const std::string& Line) {
    const auto first = Line.find_first_not_of(" \t\r");
    const auto last = Line.find_last_not_of(" \t\r");
    {
        std::lock_guard lock(FLock);
        FLines.push_back(first == std::string::npos ? std::string()
                                                    : Line.substr(first, last - first + 1));
    }
    FChanged.notify_all();
}

void TStartLines::End() {
    {
        std::lock_guard lock(FLock);
        FEnded = true;
    }
    FChanged.notify_all();
}

void TStartLines::Wake() {
    { std::lock_guard lock(FLock); }
    FChanged.notify_all();
}

std::size_t TStartLines::Waiting() {
    std::lock_guard lock(FLock);
    return FWaiting.size();
}

std::size_t TStartLines::IndexOf(const std::string& Port) const {
    return static_cast<std::size_t>(std::find(FPorts.begin(), FPorts.end(), Port) - FPorts.begin());
}

std::optional<std::string> TStartLines::WaitForStart(const std::string& Port,
                                                     const std::atomic<bool>& Stop) {
    const std::size_t index = IndexOf(Port);
    std::unique_lock lock(FLock);
    const std::pair<std::uint64_t, std::size_t> wait{FWaitedBefore[index] ? ++FLastWait : 0, index};
    FWaitedBefore[index] = true;
    FWaiting.insert(wait);
    // The line is this port's when no port has waited longer.
    FChanged.wait(lock, [&] {
        return Stop || (!FLines.empty() && *FWaiting.begin() == wait) || (FLines.empty() && FEnded);
    });
    FWaiting.erase(wait);
    std::optional<std::string> line;
    if (!Stop && !FLines.empty()) {
        line = std::move(FLines.front());
        FLines.pop_front();
    }
    lock.unlock();
    // The next line may be another waiting port's now.
    FChanged.notify_all();
    return line;
}

}  // namespace zov
