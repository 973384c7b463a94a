// One thread per port, started together and joined together. A thread the system will
// not start stops those already started before the refusal goes on, so that no port
// is left open by half a start.
#pragma once

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zov {

// The system would not start another thread: how many ports were asked for and how many
// had started.
class TTooManyPorts : public std::runtime_error {
  public:
    TTooManyPorts(std::size_t Asked, std::size_t Started);
};

class TPortThreads {
  public:
    // Called on a refused start, before the started threads are joined: makes them end.
    explicit TPortThreads(std::function<void()> StopStarted) : FStop(std::move(StopStarted)) {}
    ~TPortThreads() { Join(); }
    TPortThreads(const TPortThreads&) = delete;
    TPortThreads& operator=(const TPortThreads&) = delete;

    // Body(i) for every i below Count, each on a thread of its own. Spawn starts one
    // thread (std::thread unless given); one that throws std::system_error stops and
    // joins the started ones and throws TTooManyPorts.
    using TSpawn = std::function<std::thread(std::function<void()>)>;
    void Start(std::size_t Count, const std::function<void(std::size_t)>& Body,
               const TSpawn& Spawn = {});
    void Join();

  private:
    std::function<void()> FStop;
    std::vector<std::thread> FThreads;
};

}  // namespace zov
