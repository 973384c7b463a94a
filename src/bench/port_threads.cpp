#include "bench/port_threads.h"

#include <string>
#include <system_error>

namespace zov {

TTooManyPorts::TTooManyPorts(std::size_t Asked, std::size_t Started)
    : std::runtime_error("the system would not start a thread for each of " +
                         std::to_string(Asked) + " ports (" + std::to_string(Started) +
                         " started, now stopped again); name fewer ports") {}

void TPortThreads::Start(std::size_t Count, const std::function<void(std::size_t)>& Body,
                         const TSpawn& Spawn) {
    FThreads.reserve(FThreads.size() + Count);
    for (std::size_t i = 0; i < Count; ++i) {
        std::function<void()> body = [Body, i] { Body(i); };
        try {
            FThreads.push_back(Spawn ? Spawn(std::move(body)) : std::thread(std::move(body)));
        } catch (const std::system_error&) {
            const std::size_t started = FThreads.size();
            FStop();
            Join();
            throw TTooManyPorts(Count, started);
        }
    }
}

void TPortThreads::Join() {
    for (std::thread& thread : FThreads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

}  // namespace zov
