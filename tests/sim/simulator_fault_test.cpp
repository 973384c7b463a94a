/*
 * Drives a simulated device through a host port with one fault option set per test and checks that
 * the fault shows and nothing else breaks. Each test fills a TSimOptions before StartSim, brings
 * the session to the loader or the open write as needed, and then compares the bytes that come
 * back. What cannot be seen on the line is read from the simulator itself through its report and
 * memory, which stay readable even after a hangup.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "sim_fixture.h"

namespace zov::test {
namespace {

class SimulatorFault : public SimFixture {};

TEST_F(SimulatorFault, SilentDeviceAnswersNothingButStillListens) {
    TSimOptions options;
    options.Silent = true;
    StartSim(options);
    ExpectUnanswered(SimVersionRequest());
    SendHandled(SimLoaderEntry());
    ExpectUnanswered(SimProbe(0x0001).Request);
    // The unanswered requests are still counted, so silence here means lost answers and not lost
    // requests.
    EXPECT_EQ(FSim->Report().VersionRequests, 1);
    EXPECT_EQ(FSim->Report().Probes, 1);
}

TEST_F(SimulatorFault, LoaderThatNeverAnswersTheProbeStillAnswersCommands) {
    TSimOptions options;
    options.NoLoaderAnswer = true;
    StartSim(options);
    SendHandled(SimLoaderEntry());
    ExpectUnanswered(SimProbe(0x0001).Request);
    ExpectUnanswered(SimProbe(0x0002).Request);
    // An answered erase shows that the loader was entered although neither probe got a reply.
    ExpectAnswered(SimErase(0x0003, 1));
    EXPECT_EQ(FSim->Report().Probes, 2);
}

TEST_F(SimulatorFault, WithheldEraseIsAnsweredAfterItsRepeats) {
    TSimOptions options;
    // The key is the bank and the value the number of answers withheld: the erases 0x0102 and
    // 0x0103 go unanswered and 0x0104, the third for bank 2, is answered. Bank 1 is not affected.
    options.WithholdErase[2] = 2;
    StartSim(options);
    EnterLoader();
    ExpectAnswered(SimErase(0x0101, 1));
    ExpectUnanswered(SimErase(0x0102, 2).Request);
    ExpectUnanswered(SimErase(0x0103, 2).Request);
    ExpectAnswered(SimErase(0x0104, 2));
    EXPECT_EQ(FSim->Report().EraseBanks, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_TRUE(FSim->Report().Errors.empty());
}

TEST_F(SimulatorFault, WithheldRecordIsWrittenOnlyWhenAcknowledged) {
    TSimOptions options;
    // Keyed by the record's index from 0, so this withholds one answer to the second record,
    // 0x0202.
    options.WithholdRecord[1] = 1;
    StartSim(options);
    EnterLoader();
    OpenWrite();
    ExpectAnswered(SimRecord(0x0201, 0x0000, {0xAA}));
    const TSimExchange second = SimRecord(0x0202, 0x0001, {0xBB});
    ExpectUnanswered(second.Request);
    // The byte still reads as erased; the record takes effect with the copy that is acknowledged.
    EXPECT_EQ(FSim->Memory()[0x0001], 0xFF);
    ExpectAnswered(second);
    EXPECT_EQ(FSim->Memory()[0x0001], 0xBB);
    const TSimReport report = FSim->Report();
    ASSERT_EQ(report.Records.size(), 2u);
    EXPECT_EQ(report.Records[1].TimesSent, 2);
}

TEST_F(SimulatorFault, ReplyDelayHoldsEveryAnswerBack) {
    TSimOptions options;
    options.ReplyDelay = 150ms;
    StartSim(options);
    // Taken before the request is sent, so the measured span contains the whole delay. Just the
    // lower bound is checked, and a slow machine cannot fail the test.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(SimVersionRequest(), 10), SimVersionReply({2, 0, 5}, 0));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, options.ReplyDelay);
}

// Record 1's answer is held far longer than any wait here, and does not hold back the
// answer to record 2 sent after it.
TEST_F(SimulatorFault, DelayedRecordHoldsBackOnlyItsOwnAnswers) {
    TSimOptions options;
    options.RecordReplyDelay[1] = 600s;
    StartSim(options);
    EnterLoader();
    OpenWrite();
    ExpectAnswered(SimRecord(0x0201, 0x0000, {0xAA}));
    SendHandled(SimRecord(0x0202, 0x0001, {0xBB}).Request);
    ExpectAnswered(SimRecord(0x0203, 0x0002, {0xCC}));
}

// The line at 9600 bit/s carries a whole exchange, byte by byte in both directions.
TEST_F(SimulatorFault, LineWithARateAndLumpsCarriesEveryExchange) {
    TSimOptions options;
    options.Baud = 9600;
    options.Latency = 16ms;
    StartSim(options);
    EnterLoader();
    OpenWrite();
    TBytes data(256);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 3);
    }
    ExpectAnswered(SimRecord(0x0601, 0x0100, data));
    // The last of the 256 bytes lands at 0x0100 + 255 = 0x01FF. Its value is 255 * 3 = 765, which
    // is 0xFD as a byte, so it cannot be mistaken for erased memory.
    EXPECT_EQ(FSim->Memory()[0x01FF], data.back());
}

TEST_F(SimulatorFault, NoiseComesOnceBeforeTheNextAnswer) {
    TSimOptions options;
    options.Noise = {0x00, 0xEE, 0x13};
    StartSim(options);
    TBytes expected = options.Noise;
    const TBytes reply = SimVersionReply({2, 0, 5}, 0);
    expected.insert(expected.end(), reply.begin(), reply.end());
    EXPECT_EQ(Exchange(SimVersionRequest(), expected.size()), expected);
    // A second exchange of exactly the reply's length, followed by silence, shows that the noise
    // was used up by the first.
    EXPECT_EQ(Exchange(SimVersionRequest(), reply.size()), reply);
    EXPECT_TRUE(FHost->ReadFor(kSilenceWindow).empty());
}

TEST_F(SimulatorFault, CorruptedReplyHasOneByteFlipped) {
    TSimOptions options;
    // Replies are numbered from 0: the version reply is 0 and the first probe's answer is 1. The
    // loader entry between them gets no reply and takes no number.
    options.CorruptReplies = {1};
    StartSim(options);
    const TBytes reply = SimVersionReply({2, 0, 5}, 0);
    EXPECT_EQ(Exchange(SimVersionRequest(), reply.size()), reply);
    SendHandled(SimLoaderEntry());
    const TSimExchange probe = SimProbe(0x0301);
    TBytes corrupted = probe.Answer;
    corrupted.back() ^= 0xFF;
    EXPECT_EQ(Exchange(probe.Request, corrupted.size()), corrupted);
    ExpectAnswered(SimProbe(0x0302));
}

TEST_F(SimulatorFault, HangupAfterRecordsLeavesTheLineDead) {
    TSimOptions options;
    // A count and not an index: the line drops after the second record has been answered.
    options.HangupAfterRecord = 2;
    StartSim(options);
    EnterLoader();
    OpenWrite();
    ExpectAnswered(SimRecord(0x0401, 0x0000, {1}));
    ExpectAnswered(SimRecord(0x0402, 0x0001, {2}));
    // The answer can be read before the line is down, so the hangup is awaited before the next
    // send is expected to fail with EIO.
    ASSERT_TRUE(FSim->WaitHungUp(kAnswerWait));
    EXPECT_FALSE(FHost->Send(SimRecord(0x0403, 0x0002, {3}).Request));
    EXPECT_EQ(errno, EIO);
    // Opening the port again does not bring the device back.
    EXPECT_THROW(TSimHost again(FSim->PortPath()), std::system_error);
    EXPECT_EQ(FSim->Report().Records.size(), 2u);
}

TEST_F(SimulatorFault, ResetAfterRecordsFallsBackToTheFirmwareKeepingMemory) {
    TSimOptions options;
    options.ResetAfterRecord = 1;
    StartSim(options);
    EnterLoader();
    OpenWrite();
    ExpectAnswered(SimRecord(0x0501, 0x0010, {0x42}));
    ExpectUnanswered(SimRecord(0x0502, 0x0011, {0x43}).Request);
    EXPECT_TRUE(HasError("outside the loader"));
    EXPECT_EQ(Exchange(SimVersionRequest(), 10), SimVersionReply({2, 0, 5}, 0));
    // Must be checked before the OpenWrite below, which erases both banks.
    EXPECT_EQ(FSim->Memory()[0x0010], 0x42);

    // Back in the loader the write must be opened again; the reset happens only once.
    SendHandled(SimLoaderEntry());
    ExpectAnswered(SimProbe(0x0503));
    ExpectUnanswered(SimRecord(0x0504, 0x0012, {0x44}).Request);
    EXPECT_TRUE(HasError("before the start-of-write"));
    OpenWrite();
    ExpectAnswered(SimRecord(0x0505, 0x0013, {0x45}));
    // A second record is sent because a repeated reset after 0x0505 would leave this one
    // unanswered.
    ExpectAnswered(SimRecord(0x0506, 0x0014, {0x46}));
}

}  // namespace
}  // namespace zov::test
