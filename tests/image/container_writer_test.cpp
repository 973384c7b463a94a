#include "image/container_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "image/container_inspect.h"
#include "image/cp1250.h"
#include "image/firmware.h"
#include "support/ack_keys.h"
#include "support/recorded_messages.h"

namespace zov {
namespace {

// One run longer than two records, one of exactly one record and a short one, with gaps between
// them so that unpacking cannot join them.
THexImage ThreeRuns() {
    THexImage image;
    image[0x0000] = std::vector<std::uint8_t>(600);
    for (std::size_t i = 0; i < 600; ++i) {
        image[0x0000][i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    image[0x4000] = std::vector<std::uint8_t>(256, 0x5A);
    image[0xFFF6] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // ends at the very top
    return image;
}

// The fixed seed and build time make the packed bytes repeatable; tests change single fields of
// the copy they get.
TPackOptions Options() {
    return {.Version = "205 PL", .BuildTime = 1700000000, .Seed = 7};
}

TEST(PackContainer, LoadsAndSplitsRunsIntoRecordsOfAtMost256Bytes) {
    const TBytes container = PackContainer(ThreeRuns(), Options());
    test::TRecordedMessages messages;
    TFirmWare firmware(messages, container);
    ASSERT_TRUE(firmware.LoadImage(""));
    EXPECT_TRUE(messages.Shown.empty());

    const THeaderInfo info = firmware.GetHeaderInfo();
    EXPECT_EQ(info.Version, "205 PL");
    EXPECT_EQ(info.BuildTime, "1700000000");
    EXPECT_EQ(info.KindCode, "00");

    struct Expected {
        std::uint16_t address;
        std::uint16_t length;
    };
    const Expected expected[] = {
        {0x0000, 261}, {0x0100, 261}, {0x0200, 93}, {0x4000, 261}, {0xFFF6, 15}};
    const TRecordList& list = firmware.RecordList();
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].Address, expected[i].address) << i;
        EXPECT_EQ(list[i].Length, expected[i].length) << i;
        EXPECT_EQ(DescrambleText(list[i].RawBytes, 1, list[i].Key)[0], kRecordCommand) << i;
    }
}

TEST(PackContainer, RoundTripsThroughUnpack) {
    const THexImage image = ThreeRuns();
    // Unpacking joins adjacent records again, so the three pieces of the long run come back as one
    // and the image compares equal.
    EXPECT_EQ(UnpackContainer(PackContainer(image, Options())), image);
    // An image without data is allowed and gives back an empty one.
    EXPECT_EQ(UnpackContainer(PackContainer({}, Options())), THexImage{});
}

TEST(PackContainer, SameSeedSameBytesOtherSeedOtherKeys) {
    TPackOptions other = Options();
    other.Seed = 8;
    const TBytes a = PackContainer(ThreeRuns(), Options());
    EXPECT_EQ(a, PackContainer(ThreeRuns(), Options()));
    const TBytes b = PackContainer(ThreeRuns(), other);
    // Another key changes the scrambled bytes but not their number.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);

    // Every record has its own key.
    const TContainerReport report = DescribeContainer(a);
    for (std::size_t i = 1; i < report.Records.size(); ++i) {
        EXPECT_NE(report.Records[i].Key, report.Records[i - 1].Key);
    }
}

// 64 KiB of data: 256 records, the most one image holds without overlaps.
THexImage FullMemory() {
    THexImage image;
    image[0x0000] = std::vector<std::uint8_t>(0x10000);
    for (std::size_t i = 0; i < 0x10000; ++i) {
        // The low address byte is mixed with the high one, so no two of the 256 pages hold the
        // same bytes and a misplaced record would show.
        image[0x0000][i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    }
    return image;
}

TEST(PackContainer, Seed21NoLongerGivesNeighboursTheSameKey) {
    // Before, records 92 and 93 of this pack were both keyed 0x0F2A.
    TPackOptions options = Options();
    options.Seed = 21;
    const TContainerReport report = DescribeContainer(PackContainer(FullMemory(), options));
    ASSERT_EQ(report.Records.size(), 256u);
    // Pins the key this seed gives to record 92. If the way keys are drawn changes, this line
    // fails first and tells that seed 21 no longer leads to the clash the next line is about.
    EXPECT_EQ(report.Records[92].Key, 0x0F2A);
    EXPECT_NE(report.Records[93].Key, 0x0F2A);
    EXPECT_EQ(report.Problem, "");
}

// The programmer gives each record a key of its own anyway; a packed file already has
// such keys, so that what it holds is what is sent.
TEST(PackContainer, ManySeedsDrawDistinctReadableKeys) {
    // Keys that must not appear in a pack, taken from the test support and not from the packer, so
    // the packer is not measured by its own list.
    const std::set<std::uint16_t> unreadable = test::UnreadableAckKeys();
    const THexImage image = FullMemory();
    std::size_t keys = 0;
    for (std::uint64_t seed = 0; seed < 150; ++seed) {
        TPackOptions options = Options();
        options.Seed = seed;
        const TContainerReport report = DescribeContainer(PackContainer(image, options));
        ASSERT_EQ(report.Problem, "") << "seed " << seed;
        // Started afresh for each pack: keys must differ within one file, while two files may
        // share some.
        std::set<std::uint16_t> seen;
        for (std::size_t i = 0; i < report.Records.size(); ++i) {
            const std::uint16_t key = report.Records[i].Key;
            ASSERT_EQ(unreadable.count(key), 0u) << "seed " << seed << " record " << i;
            ASSERT_NE(key, 0x2F71) << "the final command's key";
            // insert gives false in its second member when the key is already there, so this
            // catches a repeat anywhere in the pack and not just between neighbours.
            ASSERT_TRUE(seen.insert(key).second) << "seed " << seed << " record " << i;
            ++keys;
        }
    }
    // 256 keys a pack: drawn blindly, about one pack in two would give two records one
    // key, and one in a hundred would carry an unreadable key.
    EXPECT_EQ(keys, 150u * 256u);
}

TEST(PackContainer, UnseededKeysComeFromTheSystem) {
    TPackOptions options = Options();
    // An empty Seed is not the same as seed 0, which is a fixed seed like any other.
    options.Seed.reset();
    const TBytes a = PackContainer(ThreeRuns(), options);
    const TBytes b = PackContainer(ThreeRuns(), options);
    // Different keys must not change the contents: both packs unpack to the same image although
    // their bytes differ.
    EXPECT_EQ(UnpackContainer(a), UnpackContainer(b));
    EXPECT_NE(a, b);  // 6 random 16-bit keys coincide with odds of 2^-96
}

TEST(PackContainer, KeepsPolishVersionTextAsWindows1250) {
    TPackOptions options = Options();
    options.Version = "2.0 ąŁ";
    const TContainerReport report = DescribeContainer(PackContainer({}, options));
    // Each of the two Polish letters is one byte in Windows-1250 and two in UTF-8. The report
    // keeps the stored bytes, and turning them into UTF-8 is left to the caller.
    EXPECT_EQ(report.Version, "2.0 \xB9\xA3");
    EXPECT_EQ(Cp1250ToUtf8(report.Version), "2.0 ąŁ");
}

TEST(PackContainer, NegativeBuildTimeAndOtherKindCodesAreWritten) {
    TPackOptions options = Options();
    // The minus sign counts towards the length: one sign and 14 digits just fill the field.
    options.BuildTime = -99999999999999;  // 15 characters
    options.KindCode = "1";
    const TContainerReport report = DescribeContainer(PackContainer({}, options));
    EXPECT_TRUE(report.HeaderOk);
    EXPECT_EQ(report.BuildTime, "-99999999999999");
    // The code is stored as given, without a leading zero. The packer accepts it even though the
    // loader will not.
    EXPECT_EQ(report.KindCode, "1");
    EXPECT_FALSE(report.Problem.empty());  // the loader refuses kind code 1
}

// One set of options the packer must refuse, with a part of the message it has to give.
struct BadOption {
    const char* name;
    TPackOptions options;
    std::string reason;
};

class PackContainerRefuses : public ::testing::TestWithParam<BadOption> {};

TEST_P(PackContainerRefuses, WithAReadableReason) {
    try {
        PackContainer({}, GetParam().options);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        // Only a part of the message is compared, so its wording may change as long as the reason
        // stays in it. An exception of another type is not caught here and fails the test.
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    }
}

// The lengths lie just past the limits: 11 bytes of version where 10 fit, a build time of 16
// digits where 15 fit, and a kind code of 0 or 3 characters where 1 or 2 are allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackContainerRefuses,
    ::testing::Values(
        BadOption{"VersionTooLong", {.Version = "12345678901"}, "longer than 10 bytes"},
        BadOption{"VersionNotInCodePage", {.Version = "205 日本"}, "outside Windows-1250"},
        BadOption{"VersionWithEdgeBlank", {.Version = " 205"}, "blank"},
        BadOption{"BuildTimeTooLong", {.Version = "1", .BuildTime = 1000000000000000}, "15"},
        BadOption{"KindEmpty", {.Version = "1", .KindCode = ""}, "kind code"},
        BadOption{"KindTooLong", {.Version = "1", .KindCode = "000"}, "kind code"},
        BadOption{"KindBlank", {.Version = "1", .KindCode = "0 "}, "kind code"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PackContainer, TenPolishLettersFit) {
    TPackOptions options = Options();
    // Ten letters that take 20 bytes in UTF-8 but 10 in Windows-1250: the limit must be applied
    // after the conversion, or this version would be refused.
    options.Version = "ąćęłńóśżźĄ";
    EXPECT_EQ(DescribeContainer(PackContainer({}, options)).Version.size(), 10u);
}

}  // namespace
}  // namespace zov
