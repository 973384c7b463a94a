/*
 * Exercises both directions of the Intel HEX code: ReadIntelHex turns text into a THexImage, which
 * maps a start address to the run of bytes there, and WriteIntelHex turns such an image back into
 * text. The reading tests use literal records and either compare the runs or catch THexError for
 * its line number and message. The writing tests check known text and feed the output back through
 * the reader.
 */
#include "image/intel_hex.h"

#include <gtest/gtest.h>

#include <string>

namespace zov {
namespace {

TEST(ReadIntelHex, ReadsDataRunsAndMergesAdjacentLines) {
    const std::string text =
        ":0400000001020304F2\n"
        ":02000400AABB95\n"  // touches the run above: merged into one
        ":0310000011223387\r\n"
        "\n"
        ":00000001FF\n"
        "\n";  // blank lines after the end are no data
    const THexImage image = ReadIntelHex(text);
    // Two runs, not three: the first line fills 0x0000 to 0x0003 and the second begins at 0x0004,
    // so both end up under key 0x0000.
    ASSERT_EQ(image.size(), 2u);
    EXPECT_EQ(image.at(0x0000), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xAA, 0xBB}));
    EXPECT_EQ(image.at(0x1000), (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
}

TEST(ReadIntelHex, ExtendedAddressesBelow64KiBAreAccepted) {
    // Segment 0x0100 puts offset 0x0010 at 0x1010; a zero linear base resets it.
    const std::string text =
        ":020000020100FB\n"
        ":01001000AA45\n"
        ":020000040000FA\n"
        ":01002000BB24\n"
        ":00000001FF\n";
    const THexImage image = ReadIntelHex(text);
    ASSERT_EQ(image.size(), 2u);
    EXPECT_EQ(image.at(0x1010), std::vector<std::uint8_t>{0xAA});
    EXPECT_EQ(image.at(0x0020), std::vector<std::uint8_t>{0xBB});
}

TEST(ReadIntelHex, DataEndingExactlyAtTheTopIsAccepted) {
    // Two bytes from 0xFFFE fill the last two addresses of the 64 KiB space; the PastTop row below
    // starts one higher and is refused.
    const THexImage image = ReadIntelHex(":02FFFE001122CE\n:00000001FF\n");
    EXPECT_EQ(image.at(0xFFFE), (std::vector<std::uint8_t>{0x11, 0x22}));
}

// What objcopy writes for a program's entry point: the device has no use for it.
TEST(ReadIntelHex, StartAddressRecordsAreSkipped) {
    // Checksums from a separate script: the two's complement of the sum of the bytes.
    for (const char* start : {":0400000312340010A3\n", ":0400000500000100F6\n"}) {
        const THexImage image =
            ReadIntelHex(":0100000001FE\n" + std::string(start) + ":01000100AA54\n:00000001FF\n");
        // The skipped record must not split the run: 01 at 0x0000 and AA at 0x0001 still join.
        ASSERT_EQ(image.size(), 1u) << start;
        EXPECT_EQ(image.at(0x0000), (std::vector<std::uint8_t>{0x01, 0xAA})) << start;
    }
}

// A cut file: the last line it has is named, and the message says what to do.
TEST(ReadIntelHex, MissingEndNamesTheLastLineAndWhatToDo) {
    try {
        ReadIntelHex(":0100000001FE\n:01000100AA54\n\n");
        FAIL() << "accepted";
    } catch (const THexError& e) {
        EXPECT_STREQ(e.what(),
                     "line 2: the file ends here without its end-of-file record (:00000001FF), "
                     "so it may be cut short: take the whole file again from the tool that "
                     "wrote it");
    }
}

struct BadHex {
    const char* name;
    std::string text;
    int line;
};

class ReadIntelHexRefuses : public ::testing::TestWithParam<BadHex> {};

TEST_P(ReadIntelHexRefuses, NamingTheLine) {
    const BadHex& c = GetParam();
    try {
        ReadIntelHex(c.text);
        FAIL() << "accepted";
    } catch (const THexError& e) {
        EXPECT_EQ(e.Line(), c.line);
        // rfind with position 0 can match only at the very start, so this is a test for the
        // prefix.
        EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
            << e.what();
    }
}

const std::string kEnd = ":00000001FF\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntelHexRefuses,
    ::testing::Values(BadHex{"BadChecksum", ":0100000001FF\n" + kEnd, 1},
                      BadHex{"BadDigit", ":01000000G1FE\n" + kEnd, 1},
                      BadHex{"OddLength", ":0100000001F\n" + kEnd, 1},
                      BadHex{"NoColon", "0100000001FE\n" + kEnd, 1},
                      BadHex{"LengthMismatch", ":0200000001FD\n" + kEnd, 1},
                      BadHex{"TooShort", ":0000\n" + kEnd, 1},
                      BadHex{"StartAddressWrongSize", ":020000050001F8\n" + kEnd, 1},
                      BadHex{"UnknownType", ":00000006FA\n" + kEnd, 1},
                      BadHex{"PastTop", ":02FFFF001122CD\n" + kEnd, 1},
                      BadHex{"LinearBaseAbove64K", ":020000040001F9\n:0100000001FE\n" + kEnd, 2},
                      BadHex{"SegmentPushesPastTop", ":020000021000EC\n:01000000AA55\n" + kEnd, 2},
                      BadHex{"Overlap", ":0200000001FD00\n:0100010002FC\n" + kEnd, 2},
                      BadHex{"MissingEnd", ":0100000001FE\n\n", 1},
                      BadHex{"EndWithData", ":0100000101FD\n", 1},
                      BadHex{"ExtendedWrongSize", ":0100000401FA\n" + kEnd, 1},
                      // Two files joined with cat: the second one's data would be dropped.
                      BadHex{"DataAfterTheEnd", ":0100000001FE\n" + kEnd + ":0100100001EE\n" + kEnd,
                             3},
                      BadHex{"AnythingAfterTheEnd", kEnd + "\n junk\n", 3}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WriteIntelHex, SplitsRunsIntoLinesAndReadsBack) {
    THexImage image;
    image[0x0100] = std::vector<std::uint8_t>(37);
    for (std::size_t i = 0; i < 37; ++i) {
        // The largest value is 36 * 7 = 252, so the 37 bytes all differ and a misplaced one shows.
        image[0x0100][i] = static_cast<std::uint8_t>(i * 7);
    }
    image[0xFFF0] = std::vector<std::uint8_t>(16, 0xEE);
    // At 16 bytes a line the run of 37 splits into 16, 16 and 5; the other run ends exactly at
    // 0xFFFF.
    const std::string text = WriteIntelHex(image, 16);
    EXPECT_EQ(text.substr(0, 9), ":10010000");
    EXPECT_EQ(text.substr(text.size() - 12), ":00000001FF\n");
    EXPECT_EQ(ReadIntelHex(text), image);
    EXPECT_EQ(ReadIntelHex(WriteIntelHex(image, 255)), image);
}

TEST(WriteIntelHex, KnownLine) {
    THexImage image;
    image[0x0000] = {0x01, 0x02, 0x03, 0x04};
    // The checksum brings the byte sum to a multiple of 256: 04 + 01 + 02 + 03 + 04 = 0x0E, and
    // 0x100 - 0x0E = 0xF2.
    EXPECT_EQ(WriteIntelHex(image), ":0400000001020304F2\n:00000001FF\n");
    EXPECT_EQ(WriteIntelHex({}), ":00000001FF\n");
}

TEST(WriteIntelHex, RefusesBadArguments) {
    THexImage image;
    image[0xFFFF] = {1, 2};
    EXPECT_THROW(WriteIntelHex(image), std::invalid_argument);
    // The count field of a record is one byte, so a line length must lie between 1 and 255.
    EXPECT_THROW(WriteIntelHex({}, 0), std::invalid_argument);
    EXPECT_THROW(WriteIntelHex({}, 256), std::invalid_argument);
}

}  // namespace
}  // namespace zov
