#include "image/container_inspect.h"

#include <gtest/gtest.h>

#include <functional>

#include "image/container_format.h"
#include "image/firmware.h"
#include "support/handmade_container.h"
#include "support/recorded_messages.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

using test::HandContainer;
using test::THandRecord;

// The sample of a good record: it fills 0x0100 and 0x0101 and takes 9 bytes in the file.
const THandRecord kOne{.Key = 0x1111, .Address = 0x0100, .LengthByte = 2, .Data = {1, 2}};
// ChecksumDelta puts the stored checksum off by 3, the only thing wrong with this record.
const THandRecord kBad{
    .Key = 0x2222, .Address = 0x0200, .LengthByte = 1, .Data = {7}, .ChecksumDelta = 3};

// Starts right behind kOne's last byte, so the two touch without overlapping.
const THandRecord kNext{.Key = 0x3333, .Address = 0x0102, .LengthByte = 1, .Data = {3}};
// Two bytes from 0xFFFF: the second would lie beyond the 16-bit address space.
const THandRecord kTop{.Key = 0x4444, .Address = 0xFFFF, .LengthByte = 2, .Data = {5, 6}};

struct Sample {
    const char* name;
    std::function<TBytes()> make;
};

// A sample does not say whether it should be accepted. Only the agreement of report and loader is
// tested, so a rule changed on one side alone fails here.
class DescribeAgreesWithLoader : public ::testing::TestWithParam<Sample> {};

// inspect and check must say what the loader would do.
TEST_P(DescribeAgreesWithLoader, OnAcceptanceAndMessage) {
    const TBytes container = GetParam().make();
    const test::TTempDir dir;
    test::TRecordedMessages messages;
    TFirmWare firmware(messages, {});
    const bool accepted = firmware.LoadImage(dir.Write("image.zov", container));
    const TContainerReport report = DescribeContainer(container);
    EXPECT_EQ(report.Problem.empty(), accepted) << report.Problem;
    if (!messages.Shown.empty()) {
        EXPECT_EQ(report.Problem, messages.Shown.front());
    }
    if (accepted) {
        EXPECT_EQ(report.Records.size(), firmware.RecordList().size());
    }
}

// Cuts bytes off the end of a 78-byte container with two records of 9. Dropping 8 leaves one byte
// of the second record, dropping 6 leaves three, and dropping 1 lacks just the last byte.
TBytes Truncated(std::size_t drop) {
    TBytes b = HandContainer({}, {kOne, kOne});
    b.resize(b.size() - drop);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeAgreesWithLoader,
    ::testing::Values(Sample{"Good",
                             [] {
                                 return HandContainer({}, {kOne, kNext, kOne});
                             }},
                      Sample{"HeaderOnly", [] { return HandContainer({}, {}); }},
                      Sample{"Empty", [] { return TBytes{}; }},
                      Sample{"BadHeader",
                             [] { return HandContainer({.ChecksumDelta = 1}, {kOne}); }},
                      Sample{"KindOne", [] { return HandContainer({.KindCode = "01"}, {kOne}); }},
                      Sample{"BadRecord",
                             [] {
                                 return HandContainer({}, {kOne, kBad});
                             }},
                      Sample{"LoneByte", [] { return Truncated(8); }},
                      Sample{"ShortPrefix", [] { return Truncated(6); }},
                      Sample{"ShortData", [] { return Truncated(1); }},
                      Sample{"NotARecordCommand",
                             [] {
                                 // A copy of a good record with another command byte, so nothing
                                 // but the command can make a difference.
                                 THandRecord other = kNext;
                                 other.Command = 0x12;
                                 return HandContainer({}, {kOne, other});
                             }},
                      Sample{"PastTheTop",
                             [] {
                                 return HandContainer({}, {kOne, kTop});
                             }},
                      Sample{"UnreadableAcknowledgement",
                             [] {
                                 THandRecord unreadable = kNext;
                                 unreadable.Key = 0xFFFF;
                                 return HandContainer({}, {kOne, unreadable});
                             }},
                      Sample{"NeighboursShareAKey",
                             [] {
                                 return HandContainer({}, {kNext, kOne, kOne});
                             }},
                      // The first fault the loader meets is the one both name.
                      Sample{"PastTheTopBeforeABadChecksum",
                             [] {
                                 return HandContainer({}, {kOne, kTop, kBad});
                             }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DescribeContainer, ReportsEveryRecordOfADamagedFile) {
    // Three faults at once: a wrong header checksum, a wrong checksum in record 1 and, after the
    // cut, a last record that is one byte short. The report must go on past each of them.
    TBytes container = HandContainer({.ChecksumDelta = 1}, {kOne, kBad, kOne});
    container.resize(container.size() - 1);
    const TContainerReport report = DescribeContainer(container);
    EXPECT_FALSE(report.HeaderOk);
    // Complete and correct are separate findings: all header bytes are there, only their checksum
    // does not match.
    EXPECT_TRUE(report.HeaderComplete);
    EXPECT_EQ(report.HeaderKey, 0xBEEF);
    EXPECT_EQ(report.Problem, kBadImageMessage);
    ASSERT_EQ(report.Records.size(), 3u);

    // Records begin behind the 60-byte header. The first takes 7 + 2 bytes and the second 7 + 1,
    // which gives the offsets 60, 69 and 77.
    EXPECT_EQ(report.Records[0].Offset, 60u);
    EXPECT_EQ(report.Records[0].Key, 0x1111);
    EXPECT_EQ(report.Records[0].Address, 0x0100);
    EXPECT_EQ(report.Records[0].DataLength, 2u);
    EXPECT_TRUE(report.Records[0].ChecksumOk);
    EXPECT_EQ(report.Records[0].Data, (std::vector<std::uint8_t>{1, 2}));

    EXPECT_EQ(report.Records[1].Offset, 69u);
    EXPECT_TRUE(report.Records[1].Complete);
    EXPECT_FALSE(report.Records[1].ChecksumOk);

    EXPECT_EQ(report.Records[2].Offset, 77u);
    // Eight of its nine bytes are left, enough for the prefix to be read but not for the whole
    // record.
    EXPECT_TRUE(report.Records[2].HasPrefix);
    EXPECT_FALSE(report.Records[2].Complete);
}

TEST(DescribeContainer, ShortFileStillGivesAHeader) {
    const TContainerReport report = DescribeContainer(TBytes{0x01});
    EXPECT_EQ(report.Size, 1u);
    EXPECT_FALSE(report.HeaderComplete);
    // The key is read low byte first and the missing high byte counts as 0, so the single byte
    // 0x01 gives 0x0001.
    EXPECT_EQ(report.HeaderKey, 0x0001);
    EXPECT_TRUE(report.Records.empty());
}

TEST(UnpackContainer, RefusesWhatTheLoaderRefuses) {
    EXPECT_THROW(UnpackContainer(HandContainer({}, {kOne, kBad})), std::runtime_error);
    EXPECT_THROW(UnpackContainer(Truncated(1)), std::runtime_error);
}

TEST(UnpackContainer, GivesWhatTheDeviceHoldsWhereRecordsOverlap) {
    // 0x0100: 1 2, then 0x0101: 5 6 7 writes over the 2.
    const THandRecord patch{.Key = 9, .Address = 0x0101, .LengthByte = 3, .Data = {5, 6, 7}};
    const THexImage image = UnpackContainer(HandContainer({}, {kOne, patch}));
    EXPECT_EQ(image, (THexImage{{0x0100, {1, 5, 6, 7}}}));
}

TEST(DescribeContainer, NamesEveryRefusedRecordAndWarnsOfOverlaps) {
    const THandRecord patch{.Key = 9, .Address = 0x0101, .LengthByte = 3, .Data = {5, 6, 7}};
    // Records of 9, 10, 9, 8 and 8 bytes from offset 60.
    const TContainerReport report =
        DescribeContainer(HandContainer({}, {kOne, patch, kTop, kNext, kNext}));
    ASSERT_EQ(report.Records.size(), 5u);
    EXPECT_EQ(report.Records[0].Problem, "");
    EXPECT_EQ(report.Records[1].Problem, "");
    // Index, offset and key of the refused record, then its address and data length. The offset is
    // 60 + 9 + 10 = 79.
    EXPECT_EQ(report.Records[2].Problem, RecordPastTopMessage({2, 79, 0x4444}, 0xFFFF, 2));
    EXPECT_EQ(report.Records[3].Problem, "");
    EXPECT_EQ(report.Records[4].Problem, "");  // its key is record 3's: no matter
    // The problem of the file as a whole is that of its first refused record. In the warnings
    // below, each byte is charged to its latest writer: record 4 overwrites 0x0102 of record 3,
    // not of record 1 again.
    EXPECT_EQ(report.Problem, report.Records[2].Problem);
    // kNext (0x0102) writes over patch's 0x0102 once more; patch over kOne's 0x0101.
    EXPECT_EQ(report.Warnings,
              (std::vector<std::string>{
                  "record 1 writes over 1 byte(s) of record 0 between 0x0101 and 0x0101; the "
                  "device keeps the later bytes",
                  "record 3 writes over 1 byte(s) of record 1 between 0x0102 and 0x0102; the "
                  "device keeps the later bytes",
                  "record 4 writes over 1 byte(s) of record 3 between 0x0102 and 0x0102; the "
                  "device keeps the later bytes"}));
}

TEST(DescribeContainer, DescribesAHundredFaultsInWordsAndCountsTheRest) {
    // 150 copies of one record past the top: 150 refused records and 149 overlaps.
    const TContainerReport report =
        DescribeContainer(HandContainer({}, std::vector<THandRecord>(150, kTop)));
    ASSERT_EQ(report.Records.size(), 150u);
    // Record 99 is the hundredth and the last to be described in words; its offset is 60 + 99 * 9
    // = 951.
    EXPECT_EQ(report.Records[99].Problem,
              RecordPastTopMessage({99, 60 + 99 * 9, 0x4444}, 0xFFFF, 2));
    // Past the hundredth an empty Problem no longer means that a record is accepted: the other 50
    // are only counted in UnlistedProblems.
    EXPECT_EQ(report.Records[100].Problem, "");
    EXPECT_EQ(report.UnlistedProblems, 50u);
    // 100 overlaps are written out and one closing line stands for the remaining 149 - 100 = 49.
    ASSERT_EQ(report.Warnings.size(), 101u);
    EXPECT_EQ(report.Warnings.back(), "and 49 more overlap(s)");
}

TEST(OverlapWarnings, CountsTheBytesOfEachPairOnce) {
    // 0 writes 0x10-0x1F, 1 writes 0x18-0x27 (8 over 0), 2 writes 0x00-0x2F (8 over 0,
    // 16 over 1), 3 writes 0x40 alone.
    const std::vector<std::string> lines =
        OverlapWarnings({{0, 0x10, 16}, {1, 0x18, 16}, {2, 0x00, 48}, {3, 0x40, 1}});
    // Record 2 covers all of record 0, yet only 8 bytes are charged to it: 0x18 to 0x1F had
    // already passed to record 1.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "record 1 writes over 8 byte(s) of record 0 between 0x0018 and 0x001F; "
                         "the device keeps the later bytes",
                         "record 2 writes over 8 byte(s) of record 0 between 0x0010 and 0x0017; "
                         "the device keeps the later bytes",
                         "record 2 writes over 16 byte(s) of record 1 between 0x0018 and 0x0027; "
                         "the device keeps the later bytes"}));
    // The first record ends exactly at 0xFFFF. Its end, 0x10000, must not wrap round to 0, or it
    // would seem to meet the second.
    EXPECT_TRUE(OverlapWarnings({{0, 0xFF00, 256}, {1, 0x0000, 256}}).empty());
}

TEST(UnpackContainer, RefusesARecordPastTheTop) {
    const THandRecord top{.Key = 9, .Address = 0xFFFF, .LengthByte = 2, .Data = {5, 6}};
    EXPECT_THROW(UnpackContainer(HandContainer({}, {top})), std::runtime_error);
}

TEST(UnpackContainer, MergesAdjacentRecordsIntoOneRun) {
    const THandRecord next{.Key = 9, .Address = 0x0102, .LengthByte = 1, .Data = {3}};
    const THexImage image = UnpackContainer(HandContainer({}, {kOne, next}));
    ASSERT_EQ(image.size(), 1u);
    // 0x0100 to 0x0101 and 0x0102 touch, so they come back as a single run of three bytes under
    // the lower address.
    EXPECT_EQ(image.at(0x0100), (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zov
