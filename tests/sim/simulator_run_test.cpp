/*
 * Plays sound programming sessions against the simulated device and checks both sides of them: the
 * answers on the line, and the memory, written runs and report inside the simulator. A session
 * goes through the loader entry, the opening of the write, the records, the end of the write and
 * the final command, in that order. Other tests vary how frames are cut into writes, how records
 * repeat, where the device starts and what an erase clears.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "sim_fixture.h"

namespace zov::test {
namespace {

// Consecutive bytes differ by 7 modulo 256, and as 7 is odd no value repeats within 256 bytes, so
// a shifted or swapped byte shows up. Pattern(16, 1) starts 1, 8, 15.
TBytes Pattern(std::size_t Length, std::uint8_t Seed) {
    TBytes data(Length);
    for (std::size_t i = 0; i < Length; ++i) {
        data[i] = static_cast<std::uint8_t>(Seed + i * 7);
    }
    return data;
}

struct TPlannedRecord {
    std::uint16_t Key;
    // Address of the first byte. Address plus the data size must not exceed 0x10000, because the
    // expected memory is filled by a plain copy from here.
    std::uint16_t Address;
    TBytes Data;
};

// The kinds of the frames going one way, in the order reported. Directions are the device's own:
// "rx" is what it received.
std::vector<std::string> Kinds(const TSimReport& Report, const std::string& Dir) {
    std::vector<std::string> kinds;
    for (const TSimFrame& frame : Report.Frames) {
        if (frame.Dir == Dir) {
            kinds.push_back(frame.Kind);
        }
    }
    return kinds;
}

class SimulatorRun : public SimFixture {};

TEST_F(SimulatorRun, WholeProgrammingRunLeavesTheDataInMemory) {
    StartSim();
    const std::vector<TPlannedRecord> records = {
        {0xA001, 0x0000, Pattern(16, 1)},
        {0x0000, 0x0100, Pattern(256, 2)},  // 256 bytes: length byte 0
        {0xFFFF, 0x7FF8, Pattern(16, 3)},   // crosses from bank 1 into bank 2
        {0x1234, 0xFFFF, Pattern(1, 4)},    // the very last byte
    };

    // Together these two calls send the version request, loader entry, probe, both erases and the
    // write start that the frame list below expects ahead of the records.
    EnterLoader();
    OpenWrite();
    for (const TPlannedRecord& record : records) {
        ExpectAnswered(SimRecord(record.Key, record.Address, record.Data));
    }
    ExpectAnswered(SimEnd(0x3003));
    ExpectAnswered(SimFinal());
    // The simulator runs alongside the test, so its state is read once it has registered the final
    // command.
    ASSERT_TRUE(FSim->WaitFinal(kAnswerWait));

    TSimMemoryBytes expected;
    expected.fill(0xFF);
    THexImage expectedRuns;
    for (const TPlannedRecord& record : records) {
        std::copy(record.Data.begin(), record.Data.end(), expected.begin() + record.Address);
    }
    expectedRuns[0x0000] = Pattern(16, 1);
    expectedRuns[0x0100] = Pattern(256, 2);
    // Stays one run although it covers 0x7FF8 to 0x8007 and so both banks: runs are split by gaps
    // in the addresses, not by banks.
    expectedRuns[0x7FF8] = Pattern(16, 3);
    expectedRuns[0xFFFF] = Pattern(1, 4);
    EXPECT_EQ(FSim->Memory(), expected);
    EXPECT_EQ(FSim->WrittenRuns(), expectedRuns);

    const TSimReport report = FSim->Report();
    // Reading front() is fine here, as GoogleTest evaluates the message just when the check fails,
    // and then the list is not empty.
    EXPECT_TRUE(report.Errors.empty()) << report.Errors.front();
    ASSERT_EQ(report.Records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(report.Records[i].Index, static_cast<int>(i));
        EXPECT_EQ(report.Records[i].Key, records[i].Key);
        EXPECT_EQ(report.Records[i].Address, records[i].Address);
        EXPECT_EQ(report.Records[i].Length, static_cast<int>(records[i].Data.size()));
        EXPECT_EQ(report.Records[i].TimesSent, 1);
    }
    EXPECT_EQ(report.EraseBanks, (std::vector<int>{1, 2}));
    EXPECT_TRUE(report.WriteStart);
    EXPECT_TRUE(report.WriteEnd);
    EXPECT_TRUE(report.Final);
    EXPECT_EQ(report.VersionRequests, 1);
    EXPECT_EQ(report.Probes, 1);
    EXPECT_EQ(Kinds(report, "rx"),
              (std::vector<std::string>{"version_request", "loader_entry", "probe", "erase",
                                        "erase", "write_start", "record", "record", "record",
                                        "record", "end", "final"}));
    // Twelve frames come in and eleven go out, because the loader entry gets no answer.
    std::vector<std::string> sent(11, "answer");
    sent.front() = "version_reply";
    EXPECT_EQ(Kinds(report, "tx"), sent);
}

TEST_F(SimulatorRun, RepeatedRecordIsTheSameRecordSentAgain) {
    StartSim();
    EnterLoader();
    OpenWrite();
    const TSimExchange record = SimRecord(0x4444, 0x0200, Pattern(8, 9));
    ExpectAnswered(record);
    ExpectAnswered(record);
    // Same data as the first record under another key and address, so it counts as a new record.
    // It gets index 1, which shows that the repeat took no index of its own.
    const TSimExchange other = SimRecord(0x4445, 0x0208, Pattern(8, 9));
    ExpectAnswered(other);

    const TSimReport report = FSim->Report();
    ASSERT_EQ(report.Records.size(), 2u);
    EXPECT_EQ(report.Records[0].TimesSent, 2);
    EXPECT_EQ(report.Records[1].TimesSent, 1);
    EXPECT_EQ(report.Records[1].Index, 1);
    EXPECT_TRUE(report.Errors.empty());
}

TEST_F(SimulatorRun, FramesSplitAcrossWritesOrSharingOneAreAllAnswered) {
    StartSim();
    EnterLoader();
    // Two commands in one write: both answers come, in order.
    const TSimExchange erase1 = SimErase(0x0101, 1);
    const TSimExchange erase2 = SimErase(0x0202, 2);
    TBytes both = erase1.Request;
    both.insert(both.end(), erase2.Request.begin(), erase2.Request.end());
    TBytes answers = erase1.Answer;
    answers.insert(answers.end(), erase2.Answer.begin(), erase2.Answer.end());
    // Read as one block, so a missing or swapped answer fails the comparison.
    EXPECT_EQ(Exchange(both, answers.size()), answers);
    ExpectAnswered(SimWriteStart(0x0303));

    // A record written one byte at a time.
    const TSimExchange record = SimRecord(0x0404, 0x1000, Pattern(40, 5));
    for (const std::uint8_t byte : record.Request) {
        ASSERT_TRUE(FHost->Send({byte}));
    }
    EXPECT_EQ(FHost->Read(record.Answer.size(), kAnswerWait), record.Answer);
    EXPECT_TRUE(FSim->Report().Errors.empty());
}

TEST_F(SimulatorRun, VersionReplyCarriesTheConfiguredVersionAndFlag) {
    TSimOptions options;
    options.VersionDigits = {1, 9, 9};
    options.VersionFlag = 0x03;
    StartSim(options);
    EXPECT_EQ(Exchange(SimVersionRequest(), 10), SimVersionReply({1, 9, 9}, 0x03));
    // The reply spelled out in bytes, so that the check does not rest on SimVersionReply alone.
    // The last byte is the low byte of the sum of the others: 0x29B gives 9B.
    EXPECT_EQ(Exchange(SimVersionRequest(), 10),
              (TBytes{0xFF, 0xFF, 0x01, 0x06, 0x80, 0x03, 0x01, 0x09, 0x09, 0x9B}));
}

TEST_F(SimulatorRun, FirmwareIgnoresTheProbeWithoutAnError) {
    StartSim();
    ExpectUnanswered(SimProbe(0x7777).Request);
    EXPECT_EQ(FSim->Report().Probes, 1);
    EXPECT_TRUE(FSim->Report().Errors.empty());
}

TEST_F(SimulatorRun, DeviceLeftInItsLoaderAnswersOnlyTheProbe) {
    TSimOptions options;
    options.StartInLoader = true;
    StartSim(options);
    ExpectUnanswered(SimVersionRequest());
    ExpectAnswered(SimProbe(0x2468));
    // The request was received and counted, though the loader gave no reply and raised no error.
    EXPECT_EQ(FSim->Report().VersionRequests, 1);
    EXPECT_TRUE(FSim->Report().Errors.empty());
}

TEST_F(SimulatorRun, PortCanBeClosedAndOpenedAgain) {
    StartSim();
    EXPECT_EQ(Exchange(SimVersionRequest(), 10), SimVersionReply({2, 0, 5}, 0));
    // The first host lets go of the port before the second opens it. The count of 2 below shows
    // that the simulator kept its state meanwhile.
    FHost->Close();
    FHost = std::make_unique<TSimHost>(FSim->PortPath());
    EXPECT_EQ(Exchange(SimVersionRequest(), 10), SimVersionReply({2, 0, 5}, 0));
    EXPECT_EQ(FSim->Report().VersionRequests, 2);
}

TEST_F(SimulatorRun, EraseClearsItsBankOnly) {
    StartSim();
    EnterLoader();
    OpenWrite();
    // Two bytes across the bank border: 0x7FFF is the last address of bank 1 and 0x8000 the first
    // of bank 2. Erasing bank 1 must take the first byte out of the memory and the run, which then
    // starts at 0x8000.
    ExpectAnswered(SimRecord(0x5001, 0x7FFF, {0x11, 0x22}));
    ExpectAnswered(SimErase(0x5002, 1));
    const TSimMemoryBytes memory = FSim->Memory();
    EXPECT_EQ(memory[0x7FFF], 0xFF);
    EXPECT_EQ(memory[0x8000], 0x22);
    EXPECT_EQ(FSim->WrittenRuns(), (THexImage{{0x8000, {0x22}}}));
}

}  // namespace
}  // namespace zov::test
