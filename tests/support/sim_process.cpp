/*
 * Launches the simulator and takes its first output line as the port; if none comes in time, the
 * test is marked failed but goes on, with an empty Port.
 */
#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace zov::test {

TSimProcess StartSimulator(const std::vector<std::string>& Argv, std::chrono::milliseconds Limit) {
    TSimProcess sim;
    sim.Process = std::make_unique<TChildProcess>(Argv);
    const auto line = sim.Process->FirstLine(Limit);
    if (!line) {
        ADD_FAILURE() << "zovsim printed no port: " << sim.Process->Stderr();
    }
    sim.Port = line.value_or("");
    return sim;
}

}  // namespace zov::test
