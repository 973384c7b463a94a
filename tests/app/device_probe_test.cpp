// The station's presence probe on a pseudo-terminal whose other side plays the device: which
// of the device's two answers it tells apart, silence, and a port whose node is missing.
#include "bench/device_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/pty_pair.h"
#include "support/recording_log.h"
#include "support/sim_frames.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

using namespace std::chrono_literals;

enum class TDevice { Firmware, Loader, Silent };

struct TProbeCase {
    const char* Name;
    TDevice Device;
    TPresence Expected;
};

class DeviceProbe : public ::testing::TestWithParam<TProbeCase> {};

// The wait for an answer is long, so that a loaded machine's late thread is not taken for
// silence; an answer ends it at once.
TEST_P(DeviceProbe, SaysWhichPartOfTheDeviceAnswered) {
    const TProbeCase& c = GetParam();
    test::TPtyPair pty;
    test::TRecordingLog log;
    TLinkPresence presence(pty.TerminalPath(), log, c.Device == TDevice::Silent ? 200ms : 20s);
    std::thread device([&] {
        // The version request, then the loader probe with its key in bytes 3 and 4.
        const auto request = pty.Receive(5 + 8, 20s);
        ASSERT_EQ(request.size(), 13u);
        EXPECT_EQ(TBytes(request.begin(), request.begin() + 5), test::SimVersionRequest());
        const auto key = static_cast<std::uint16_t>((request[8] << 8) | request[9]);
        if (c.Device == TDevice::Firmware) {
            pty.Send(test::SimVersionReply({2, 0, 5}, 0));
        } else if (c.Device == TDevice::Loader) {
            pty.Send(test::SimProbe(key).Answer);
        }
    });
    EXPECT_EQ(presence.Probe(), c.Expected);
    device.join();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DeviceProbe,
    ::testing::Values(TProbeCase{"RunningFirmware", TDevice::Firmware, TPresence::Answered},
                      TProbeCase{"Loader", TDevice::Loader, TPresence::LoaderAnswered},
                      TProbeCase{"Nothing", TDevice::Silent, TPresence::Silent}),
    [](const ::testing::TestParamInfo<TProbeCase>& Info) { return std::string(Info.param.Name); });

// Held open between probes, the port tells each probe's answer on its own.
TEST(DeviceProbe, AHeldPortTellsEachAnswerApart) {
    test::TPtyPair pty;
    test::TRecordingLog log;
    TLinkPresence presence(pty.TerminalPath(), log, 20s);
    presence.Hold(true);
    for (const TDevice answer : {TDevice::Loader, TDevice::Firmware, TDevice::Loader}) {
        std::thread device([&] {
            const auto request = pty.Receive(13, 20s);
            ASSERT_EQ(request.size(), 13u);
            const auto key = static_cast<std::uint16_t>((request[8] << 8) | request[9]);
            pty.Send(answer == TDevice::Loader ? test::SimProbe(key).Answer
                                               : test::SimVersionReply({2, 0, 5}, 0));
        });
        EXPECT_EQ(presence.Probe(),
                  answer == TDevice::Loader ? TPresence::LoaderAnswered : TPresence::Answered);
        device.join();
    }
}

// The wait given is the one kept: an answer later than the usual wait is still taken.
TEST(DeviceProbe, WaitsForTheAnswerAsLongAsItWasTold) {
    test::TPtyPair pty;
    test::TRecordingLog log;
    TLinkPresence presence(pty.TerminalPath(), log, 20s);
    std::thread device([&] {
        const auto request = pty.Receive(13, 20s);
        ASSERT_EQ(request.size(), 13u);
        const auto key = static_cast<std::uint16_t>((request[8] << 8) | request[9]);
        // Late by any clock: the sleep only ever makes the answer later.
        std::this_thread::sleep_for(3 * TLinkPresence::kAnswerWait);
        pty.Send(test::SimProbe(key).Answer);
    });
    EXPECT_EQ(presence.Probe(), TPresence::LoaderAnswered);
    device.join();
}

// A held port whose adapter was pulled, its name and its line gone with it, is gone at
// once: not a probe left unanswered.
TEST(DeviceProbe, AHeldPortWhoseAdapterWasPulledIsNoPort) {
    test::TTempDir dir;
    test::TPtyPair pty;
    const std::string name = dir.Path("ttyZOV0");
    std::filesystem::create_symlink(pty.TerminalPath(), name);
    test::TRecordingLog log;
    TLinkPresence presence(name, log, 20s);
    presence.Hold(true);
    std::thread device([&] {
        const auto request = pty.Receive(13, 20s);
        ASSERT_EQ(request.size(), 13u);
        const auto key = static_cast<std::uint16_t>((request[8] << 8) | request[9]);
        pty.Send(test::SimProbe(key).Answer);
    });
    ASSERT_EQ(presence.Probe(), TPresence::LoaderAnswered);
    device.join();
    std::filesystem::remove(name);
    pty.HangUp();
    EXPECT_EQ(presence.Probe(), TPresence::NoPort);
}

TEST(DeviceProbe, APortWithNoNodeIsNoPort) {
    test::TRecordingLog log;
    TLinkPresence presence("/nonexistent-zov/ttyUSB9", log);
    EXPECT_FALSE(presence.NodeThere());
    EXPECT_EQ(presence.Probe(), TPresence::NoPort);
}

}  // namespace
}  // namespace zov
