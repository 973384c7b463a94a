/*
 * Feeds hand-made byte strings to ImageRefusalReason and compares the whole sentence it returns,
 * so a change of wording there has to be made here as well. Rows of TRefusalCase carry input and
 * expected text through one parameterised test, and the last row is a container that passes and
 * gives an empty string. The Intel HEX, S-record and plain text rows hold fewer than 60 bytes, so
 * they also pin that recognising a format comes ahead of the complaint about length.
 */
#include "image/image_refusal.h"

#include <gtest/gtest.h>

#include <string>

#include "support/handmade_container.h"

namespace zov {
namespace {

using test::HandContainer;
using test::THandRecord;

TBytes Bytes(const std::string& Text) {
    return TBytes(Text.begin(), Text.end());
}

struct TRefusalCase {
    const char* name;
    TBytes bytes;
    std::string reason;  // empty: the header passes
};

class ImageRefusalReasonTest : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(ImageRefusalReasonTest, SaysWhyAndWhatToDo) {
    EXPECT_EQ(ImageRefusalReason(GetParam().bytes), GetParam().reason);
}

const std::string kPack =
    ", not a firmware container: pack it with zovimg pack (zovimg pack IN -o OUT.zov "
    "--version 2.05)";

// Each row's name becomes the end of a test name, so names must be unique and hold only letters,
// digits and underscores. The Elf literal is cut after \x7F because the E that follows is a hex
// digit and would join the escape. With 7 + 80 = 87 bytes that row is past the 60-byte minimum.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRefusalReasonTest,
    ::testing::Values(
        TRefusalCase{"Empty", {}, "the file is empty; a firmware container has at least 60 bytes"},
        TRefusalCase{"TooShort",
                     {0x01, 0x02, 0x03},
                     "too short: 3 bytes, but a firmware container's key and header alone "
                     "take 60"},
        TRefusalCase{"HeaderChecksum", HandContainer({.ChecksumDelta = 1}, {THandRecord{}}),
                     "the header checksum does not match: this is no firmware container, or a "
                     "damaged one"},
        TRefusalCase{"RandomBytes", TBytes(70, 0x01),
                     "the header checksum does not match: this is no firmware container, or a "
                     "damaged one"},
        TRefusalCase{"KindCode", HandContainer({.KindCode = "01"}, {}),
                     "kind code \"01\": the programmer takes only images of kind \"00\" "
                     "(zovimg pack --kind 00)"},
        TRefusalCase{"Elf",
                     Bytes(std::string("\x7F"
                                       "ELF\x01\x01\x01",
                                       7) +
                           std::string(80, '\0')),
                     "this is an ELF program, not a firmware container: write it as Intel HEX "
                     "(objcopy -O ihex) and pack that with zovimg pack"},
        TRefusalCase{"IntelHex", Bytes(":0100000001FE\n:00000001FF\n"),
                     "this is an Intel HEX file" + kPack},
        TRefusalCase{"SRecords", Bytes("\r\nS107000001020304EE\nS9030000FC\n"),
                     "this is an S-record file" + kPack},
        TRefusalCase{"Text", Bytes("Firmware 2.05 for the ZOV-100, see the notes.\n"),
                     "this is a text file, not a firmware container"},
        TRefusalCase{"Accepted", HandContainer({}, {THandRecord{}}), ""}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov
