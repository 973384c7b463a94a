#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/sim_frames.h"
#include "zovsim/sim_device.h"
#include "zovsim/sim_report.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;
using TSteadyClock = TSimDevice::TSteadyClock;

// A frame is timed by the read that completes it, counted from the first byte ever
// received; an answer carries the time of the request it answers.
TEST(SimFrameTime, EveryFrameCarriesTheTimeOfTheReadThatCompletedIt) {
    TSimDevice device{TSimOptions{}};
    const TSteadyClock::time_point start{};
    const TBytes request = SimVersionRequest();
    const TSteadyClock::time_point t0 = start + 5s;

    device.Receive(request.data(), request.size(), t0);
    device.Receive(request.data(), 2, t0 + 40ms);  // first half only
    device.Receive(request.data() + 2, request.size() - 2, t0 + 43500us);

    const auto& frames = device.Report().Frames;
    ASSERT_EQ(frames.size(), 4u);
    const struct {
        const char* Dir;
        double TimeMs;
    } expected[] = {{"rx", 0.0}, {"tx", 0.0}, {"rx", 43.5}, {"tx", 43.5}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].Dir, expected[i].Dir);
        EXPECT_DOUBLE_EQ(frames[i].TimeMs, expected[i].TimeMs);
    }
}

TEST(SimFrameTime, ReportWritesTheTimeOfEachFrame) {
    TSimReport report;
    report.Frames.push_back({"rx", "record", {0xEE, 0xEE}, 1040.25});
    const auto document = nlohmann::json::parse(SimReportJson(report));
    EXPECT_DOUBLE_EQ(document["frames"][0]["t_ms"].get<double>(), 1040.25);
    EXPECT_EQ(document["frames"][0]["hex"], "EE EE");
}

}  // namespace
}  // namespace zov::test
