#include "image/container_inspect.h"

#include <gtest/gtest.h>

#include <functional>

#include "handmade_container.h"
#include "image/container_format.h"
#include "image/firmware.h"
#include "temp_dir.h"

namespace zov {
namespace {

using test::HandContainer;
using test::THandRecord;

class TRecordedMessages : public TImageMessages {
  public:
    void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
    std::vector<std::string> Shown;
};

const THandRecord kOne{.Key = 0x1111, .Address = 0x0100, .LengthByte = 2, .Data = {1, 2}};
const THandRecord kBad{
    .Key = 0x2222, .Address = 0x0200, .LengthByte = 1, .Data = {7}, .ChecksumDelta = 3};

struct Sample {
    const char* name;
    std::function<TBytes()> make;
};

class DescribeAgreesWithLoader : public ::testing::TestWithParam<Sample> {};

// inspect and check must say what the loader would do.
TEST_P(DescribeAgreesWithLoader, OnAcceptanceAndMessage) {
    const TBytes container = GetParam().make();
    const test::TTempDir dir;
    TRecordedMessages messages;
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

TBytes Truncated(std::size_t drop) {
    TBytes b = HandContainer({}, {kOne, kOne});
    b.resize(b.size() - drop);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeAgreesWithLoader,
    ::testing::Values(Sample{"Good",
                             [] {
                                 return HandContainer({}, {kOne, kOne});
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
                      Sample{"ShortData", [] { return Truncated(1); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DescribeContainer, ReportsEveryRecordOfADamagedFile) {
    TBytes container = HandContainer({.ChecksumDelta = 1}, {kOne, kBad, kOne});
    container.resize(container.size() - 1);
    const TContainerReport report = DescribeContainer(container);
    EXPECT_FALSE(report.HeaderOk);
    EXPECT_TRUE(report.HeaderComplete);
    EXPECT_EQ(report.HeaderKey, 0xBEEF);
    EXPECT_EQ(report.Problem, kBadImageMessage);
    ASSERT_EQ(report.Records.size(), 3u);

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
    EXPECT_TRUE(report.Records[2].HasPrefix);
    EXPECT_FALSE(report.Records[2].Complete);
}

TEST(DescribeContainer, ShortFileStillGivesAHeader) {
    const TContainerReport report = DescribeContainer(TBytes{0x01});
    EXPECT_EQ(report.Size, 1u);
    EXPECT_FALSE(report.HeaderComplete);
    EXPECT_EQ(report.HeaderKey, 0x0001);
    EXPECT_TRUE(report.Records.empty());
}

TEST(UnpackContainer, RefusesWhatTheLoaderRefuses) {
    EXPECT_THROW(UnpackContainer(HandContainer({}, {kOne, kBad})), std::runtime_error);
    EXPECT_THROW(UnpackContainer(Truncated(1)), std::runtime_error);
}

TEST(UnpackContainer, RefusesRecordsThatOverlap) {
    const THandRecord second{.Key = 9, .Address = 0x0101, .LengthByte = 1, .Data = {5}};
    try {
        UnpackContainer(HandContainer({}, {kOne, second}));
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("record 1"), std::string::npos) << e.what();
    }
}

TEST(UnpackContainer, RefusesARecordPastTheTop) {
    const THandRecord top{.Key = 9, .Address = 0xFFFF, .LengthByte = 2, .Data = {5, 6}};
    EXPECT_THROW(UnpackContainer(HandContainer({}, {top})), std::runtime_error);
}

TEST(UnpackContainer, MergesAdjacentRecordsIntoOneRun) {
    const THandRecord next{.Key = 9, .Address = 0x0102, .LengthByte = 1, .Data = {3}};
    const THexImage image = UnpackContainer(HandContainer({}, {kOne, next}));
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image.at(0x0100), (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zov
