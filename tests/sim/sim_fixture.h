// A simulator started in-process with a scripted programmer on its port.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "support/sim_frames.h"
#include "support/sim_host.h"
#include "zovsim/simulator.h"

namespace zov::test {

using namespace std::chrono_literals;

// Bounded waits: generous, since they only run out when something is wrong.
inline constexpr auto kAnswerWait = 2000ms;
// How long the line is watched for an answer that must not come, once the device has
// shown (through its report) that it handled the request.
inline constexpr auto kSilenceWindow = 40ms;

inline std::size_t RxFrames(const TSimReport& Report) {
    return static_cast<std::size_t>(
        std::count_if(Report.Frames.begin(), Report.Frames.end(),
                      [](const TSimFrame& f) { return f.Dir == "rx"; }));
}

class SimFixture : public ::testing::Test {
  protected:
    void StartSim(TSimOptions Options = {}) {
        FSim = std::make_unique<TSimulator>(std::move(Options));
        FSim->Start();
        FHost = std::make_unique<TSimHost>(FSim->PortPath());
    }

    void TearDown() override {
        FHost.reset();
        if (FSim) {
            FSim->Stop();
        }
    }

    // Sends Request and waits until the device has taken it in as one more received frame.
    void SendHandled(const TBytes& Request, std::size_t Frames = 1) {
        const std::size_t before = RxFrames(FSim->Report());
        ASSERT_TRUE(FHost->Send(Request));
        ASSERT_TRUE(FSim->WaitReport(
            [&](const TSimReport& report) { return RxFrames(report) >= before + Frames; },
            kAnswerWait));
    }

    TBytes Exchange(const TBytes& Request, std::size_t AnswerLength) {
        EXPECT_TRUE(FHost->Send(Request));
        return FHost->Read(AnswerLength, kAnswerWait);
    }

    void ExpectAnswered(const TSimExchange& Exchanged) {
        EXPECT_EQ(Exchange(Exchanged.Request, Exchanged.Answer.size()), Exchanged.Answer);
    }

    void ExpectUnanswered(const TBytes& Request) {
        SendHandled(Request);
        EXPECT_TRUE(FHost->ReadFor(kSilenceWindow).empty());
    }

    // Version request, loader entry and probe: the device is in its loader afterwards.
    void EnterLoader(std::uint16_t ProbeKey = 0x1357) {
        EXPECT_EQ(Exchange(SimVersionRequest(), 10), SimVersionReply({2, 0, 5}, 0));
        SendHandled(SimLoaderEntry());
        ExpectAnswered(SimProbe(ProbeKey));
    }

    // Erases both banks and opens the write.
    void OpenWrite() {
        ExpectAnswered(SimErase(0x2001, 1));
        ExpectAnswered(SimErase(0x2002, 2));
        ExpectAnswered(SimWriteStart(0x2003));
    }

    bool HasError(const std::string& Part) const {
        const TSimReport report = FSim->Report();
        return std::any_of(report.Errors.begin(), report.Errors.end(),
                           [&](const std::string& e) { return e.find(Part) != std::string::npos; });
    }

    std::unique_ptr<TSimulator> FSim;
    std::unique_ptr<TSimHost> FHost;
};

}  // namespace zov::test
