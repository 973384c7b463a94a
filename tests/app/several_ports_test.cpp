// Several devices on their own ports at once, each played by the test on a
// pseudo-terminal: questions asked in turn and answered on the right port, each trace
// line carrying its port and that port's own frames, and a port that will not open
// ending alone.
#include "bench/port_group.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "support/pty_pair.h"
#include "support/recording_log.h"
#include "support/sim_frames.h"
#include "support/trace_bytes.h"

namespace zov {
namespace {

using namespace std::chrono_literals;

class TRecordingEvents final : public TRunEvents {
  public:
    void Report(const TRunEvent& Event) override {
        std::lock_guard lock(FLock);
        FEvents.push_back(Event);
    }
    std::vector<TRunEvent> Of(const std::string& Port, TRunEvent::TKind Kind) const {
        std::lock_guard lock(FLock);
        std::vector<TRunEvent> found;
        for (const TRunEvent& e : FEvents) {
            if (e.Port == Port && e.Kind == Kind) {
                found.push_back(e);
            }
        }
        return found;
    }

  private:
    mutable std::mutex FLock;
    std::vector<TRunEvent> FEvents;
};

// Yes to the question that says the image is newer, No to any other; notes whether two
// questions were ever open at once. A question stays open until every device has had its
// version reply, so that the other runs reach their questions meanwhile.
class TTurnAnswers final : public TAnswers {
  public:
    TAnswer Answer(const std::string& Question, const std::function<bool()>& Serve) override {
        Overlapped = Overlapped || Open.fetch_add(1) > 0;
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (Replied.load() < Devices && std::chrono::steady_clock::now() < limit) {
            Serve();
            std::this_thread::sleep_for(5ms);
        }
        // Held open a while longer, serving, so that another run asking now would overlap.
        for (int i = 0; i < 20; ++i) {
            Serve();
            std::this_thread::sleep_for(5ms);
        }
        --Open;
        const bool yes = Question.find("nie jest") == std::string::npos;
        return {yes, yes ? "--yes" : "--no"};
    }
    std::atomic<int> Open{0};
    std::atomic<bool> Overlapped{false};
    std::atomic<int> Replied{0};  // devices that have sent their version reply
    int Devices = 0;
};

// A running firmware that answers the version request with its version at once.
struct TDevice {
    // The firmware version the device's running firmware replies with.
    TDevice(std::array<std::uint8_t, 3> Firmware) : Version(Firmware) {}
    std::array<std::uint8_t, 3> Version;
    std::unique_ptr<test::TPtyPair> Pty = std::make_unique<test::TPtyPair>();
    std::vector<std::uint8_t> Received;  // the version request and the first probe
};

struct SeveralPorts : ::testing::Test {
    std::vector<TDevice> devices;
    TRecordList records = {};
    TRunImage image{records, "205", "2.05"};
    TTurnAnswers answers;
    TRecordingEvents events;
    test::TRecordingLog log;
    TSystemClock clock;

    // Ports in order; "-" stands for the next device, anything else is a name as given.
    std::vector<TRunOutcome> Run(const std::vector<std::string>& Ports) {
        std::vector<std::thread> players;
        std::vector<std::string> names;
        std::size_t next = 0;
        for (const std::string& port : Ports) {
            names.push_back(port == "-" ? devices.at(next++).Pty->TerminalPath() : port);
        }
        answers.Devices = static_cast<int>(devices.size());
        for (TDevice& device : devices) {
            players.emplace_back([this, &device] {
                device.Received = device.Pty->Receive(13, 10s);
                device.Pty->Send(test::SimVersionReply(device.Version, 0));
                ++answers.Replied;
            });
        }
        TPortGroup group(image, {1, 0}, answers, events, log, clock);
        group.Start(names);
        EXPECT_TRUE(group.WaitFinished(30s));
        group.Stop();
        const std::vector<TRunOutcome> outcomes = group.Wait();
        for (std::thread& player : players) {
            player.join();
        }
        return outcomes;
    }
    std::string PortOf(std::size_t Device) const { return devices[Device].Pty->TerminalPath(); }
};

TEST_F(SeveralPorts, TwoDevicesAskingAtOnceAreAnsweredInTurnEachOnItsOwnPort) {
    devices.push_back({{2, 1, 0}});  // not newer: answered No
    devices.push_back({{2, 0, 4}});  // newer: answered Yes, then its loader never answers
    const std::vector<TRunOutcome> outcomes = Run({"-", "-"});
    EXPECT_EQ(outcomes, (std::vector<TRunOutcome>{TRunOutcome::Declined, TRunOutcome::Failed}));
    EXPECT_FALSE(answers.Overlapped.load());
    const auto notNewer = events.Of(PortOf(0), TRunEvent::TKind::Question);
    ASSERT_EQ(notNewer.size(), 1u);
    EXPECT_NE(notNewer[0].Text.find("(2.10)"), std::string::npos) << notNewer[0].Text;
    const auto newer = events.Of(PortOf(1), TRunEvent::TKind::Question);
    ASSERT_EQ(newer.size(), 1u);
    EXPECT_NE(newer[0].Text.find("jest nowszą"), std::string::npos) << newer[0].Text;
    const auto no = events.Of(PortOf(0), TRunEvent::TKind::Answer);
    const auto yes = events.Of(PortOf(1), TRunEvent::TKind::Answer);
    ASSERT_EQ(no.size(), 1u);
    ASSERT_EQ(yes.size(), 1u);
    EXPECT_FALSE(no[0].Yes);
    EXPECT_TRUE(yes[0].Yes);
}

TEST_F(SeveralPorts, EachTraceLineCarriesItsPortAndThatPortsOwnFrames) {
    devices.push_back({{2, 1, 0}});
    devices.push_back({{2, 1, 0}});
    Run({"-", "-"});
    std::map<std::string, std::vector<std::string>> byPort;
    for (const std::string& line : log.Lines()) {
        const std::size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        byPort[line.substr(0, colon)].push_back(line.substr(colon + 2));
    }
    ASSERT_EQ(byPort.size(), 2u);
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const auto& lines = byPort[PortOf(d)];
        ASSERT_GE(lines.size(), 3u) << PortOf(d);
        // The version request, then the probe exactly as this port's device read it.
        ASSERT_EQ(devices[d].Received.size(), 13u);
        EXPECT_EQ(lines[0], "TX:FF FF 00 80 7E ");
        const std::vector<std::uint8_t>& got = devices[d].Received;
        EXPECT_EQ(lines[2], "TX:" + test::HexBytes({got.begin() + 5, got.end()})) << PortOf(d);
    }
}

TEST_F(SeveralPorts, APortThatWillNotOpenEndsAloneWhileTheOthersRun) {
    devices.push_back({{2, 1, 0}});
    devices.push_back({{2, 1, 0}});
    const std::string missing = "/dev/zov-no-such-port";
    const std::vector<TRunOutcome> outcomes = Run({"-", missing, "-"});
    EXPECT_EQ(outcomes, (std::vector<TRunOutcome>{TRunOutcome::Declined, TRunOutcome::PortNotOpened,
                                                  TRunOutcome::Declined}));
    const auto messages = events.Of(missing, TRunEvent::TKind::Message);
    // The wizard's text, with the reason on the line below it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text.rfind("Wybierz numer portu COM\n", 0), 0u) << messages[0].Text;
    EXPECT_NE(messages[0].Text.find("zov-no-such-port"), std::string::npos) << messages[0].Text;
    EXPECT_TRUE(events.Of(missing, TRunEvent::TKind::Question).empty());
    EXPECT_EQ(events.Of(PortOf(0), TRunEvent::TKind::Question).size(), 1u);
    EXPECT_EQ(events.Of(PortOf(1), TRunEvent::TKind::Question).size(), 1u);
}

}  // namespace
}  // namespace zov
