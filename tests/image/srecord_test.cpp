#include "image/srecord.h"

#include <gtest/gtest.h>

#include <string>

namespace zov {
namespace {

// Lines and checksums worked out by a separate short script from the record layout
// (count, address, data; checksum = 0xFF minus the low byte of their sum), e.g.
// S1 07 0000 01020304: 0x07+0x01+0x02+0x03+0x04 = 0x11, checksum 0xFF-0x11 = 0xEE.

TEST(ReadSRecords, ReadsS1DataMergingAdjacentLinesAndSkipsTheHeader) {
    const std::string text =
        "S00600004844521B\n"
        "S107000001020304EE\n"
        "S1050004AABB91\r\n"  // touches the run above: merged into one
        "\n"
        "S106100011223383\n"
        "S5030003F9\n"
        "S9030000FC\n";
    const THexImage image = ReadSRecords(text);
    ASSERT_EQ(image.size(), 2u);
    EXPECT_EQ(image.at(0x0000), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xAA, 0xBB}));
    EXPECT_EQ(image.at(0x1000), (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
}

// S2 lines carry a 3-byte address, so count 06 is 3 address bytes, 2 data bytes and the checksum.
// Data at 0xFFFE fills 0xFFFE and 0xFFFF, the last place where two bytes still fit.
TEST(ReadSRecords, ReadsS2DataBelow64KiBUpToTheTop) {
    const std::string text =
        "S20600FFFE1122C9\n"
        "S2050020005585\n"
        "S604000002F9\n"
        "S804000000FB\n"
        "\n";
    const THexImage image = ReadSRecords(text);
    ASSERT_EQ(image.size(), 2u);
    EXPECT_EQ(image.at(0x2000), std::vector<std::uint8_t>{0x55});
    EXPECT_EQ(image.at(0xFFFE), (std::vector<std::uint8_t>{0x11, 0x22}));
}

// The end record carries only a start address; some tools leave it out, and the reader
// says so instead of refusing the file.
TEST(ReadSRecords, TakesAFileWithoutItsEndRecordAndSaysSo) {
    struct TCase {
        std::string text;
        bool ended;
    };
    for (const TCase& c :
         {TCase{"S107000001020304EE\n", false}, TCase{"S107000001020304EE\nS5030001FB\n", false},
          TCase{"S107000001020304EE\nS9030000FC\n", true},
          TCase{"S107000001020304EE\nS804000000FB\n", true}}) {
        bool ended = !c.ended;
        const THexImage image = ReadSRecords(c.text, &ended);
        EXPECT_EQ(ended, c.ended) << c.text;
        ASSERT_EQ(image.size(), 1u) << c.text;
        EXPECT_EQ(image.at(0x0000), (std::vector<std::uint8_t>{1, 2, 3, 4})) << c.text;
    }
}

struct BadSRecords {
    const char* name;
    std::string text;
    int line;
    const char* message;
};

class ReadSRecordsRefuses : public ::testing::TestWithParam<BadSRecords> {};

// FAIL leaves the test when the text is accepted. An exception of another type is not caught here,
// and GoogleTest reports it as a failure.
TEST_P(ReadSRecordsRefuses, NamingTheLineAndTheFault) {
    const BadSRecords& c = GetParam();
    try {
        ReadSRecords(c.text);
        FAIL() << "accepted";
    } catch (const THexError& e) {
        EXPECT_EQ(e.Line(), c.line) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Closes most of the texts below, so that a missing end record is not a second fault in them.
const std::string kEnd = "S9030000FC\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSRecordsRefuses,
    ::testing::Values(
        BadSRecords{"BadChecksum", "S107000001020304EF\n" + kEnd, 1, "bad checksum"},
        BadSRecords{"BadDigit", "S10700000102030GEE\n" + kEnd, 1, "bad hex digit"},
        BadSRecords{"OddLength", "S107000001020304E\n" + kEnd, 1, "odd number"},
        BadSRecords{"NoS", ":0100000001FE\n" + kEnd, 1, "does not start with 'S'"},
        BadSRecords{"CountMismatch", "S108000001020304EE\n" + kEnd, 1, "byte count"},
        BadSRecords{"TooShort", "S102FD\n" + kEnd, 1, "too short"},
        BadSRecords{"AboveTheSpace", "S20501000001F8\n" + kEnd, 1, "past address 0xFFFF"},
        BadSRecords{"PastTheTop", "S105FFFF1122C9\n" + kEnd, 1, "past address 0xFFFF"},
        BadSRecords{"ThirtyTwoBitData", "S3060000000001F8\n" + kEnd, 1, "type S3"},
        BadSRecords{"ThirtyTwoBitEnd", "S70500000000FA\n", 1, "type S7"},
        // Two files joined with cat: the second one's data would be dropped unseen.
        BadSRecords{"DataAfterTheEnd",
                    "S107000001020304EE\n" + kEnd + "S107001001020304DE\n" + kEnd, 3,
                    "data after the end record"},
        BadSRecords{"AnythingAfterTheEnd", kEnd + "\nS1FFgarbage\n", 3,
                    "data after the end record"},
        BadSRecords{"UnknownType", "S4030000FC\n" + kEnd, 1, "type S4"},
        BadSRecords{"WrongRecordCount", "S107000001020304EE\nS5030005F7\n" + kEnd, 2,
                    "record count 5"},
        BadSRecords{"EndWithData", "S904000001FA\n", 1, "end record carries data"},
        BadSRecords{"Overlap", "S107000001020304EE\nS10400019961\n" + kEnd, 2, "overlaps"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov
