// The simulator started as a child process, and the port that it printed first.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace zov::test {

struct TSimProcess {
    std::unique_ptr<TChildProcess> Process;
    std::string Port;  // empty when none came (the test has failed then)
};

// Starts Argv (the simulator and its options) and waits up to Limit for its port.
TSimProcess StartSimulator(const std::vector<std::string>& Argv,
                           std::chrono::milliseconds Limit = std::chrono::seconds(10));

}  // namespace zov::test
