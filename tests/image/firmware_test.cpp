#include "image/firmware.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "image/container_format.h"
#include "support/ack_keys.h"
#include "support/handmade_container.h"
#include "support/recorded_messages.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

using test::HandContainer;
using test::THandHeader;
using test::THandRecord;

// A fixture that can load from a file or from the embedded span.
class FirmWareTest : public ::testing::Test {
  protected:
    // Loads through the fixture's own firmware, so a second call in one test also shows what is
    // left over from the first. The path is kept for comparison with the reported FilePath.
    bool LoadFile(const TBytes& container, const std::string& name = "image.zov") {
        path = dir.Write(name, container);
        return firmware.LoadImage(path);
    }
    // Needs a loader of its own: the fixture's firmware was built while embedded was still empty,
    // and its span would not follow the new contents. The header and the records are copied out
    // because the loader is gone when the call returns.
    bool LoadEmbedded(const TBytes& container) {
        embedded = container;
        TFirmWare fromMemory(messages, embedded);
        const bool ok = fromMemory.LoadImage("");
        header = fromMemory.GetHeaderInfo();
        records = fromMemory.RecordList();
        return ok;
    }

    test::TTempDir dir;
    test::TRecordedMessages messages;
    TBytes embedded;
    // Declared after messages and embedded, which it is built from, since members are initialised
    // in the order of declaration.
    TFirmWare firmware{messages, embedded};
    std::string path;
    // The header and the records are filled by LoadEmbedded alone; after LoadFile the results are
    // read from firmware.
    THeaderInfo header;
    TRecordList records;
};

TEST_F(FirmWareTest, ReadsAHandMadeContainerFieldByField) {
    // Holds each byte value once, 0x00 to 0xFF, and has the full 256 bytes that a length byte of 0
    // stands for.
    std::vector<std::uint8_t> full(256);
    for (std::size_t i = 0; i < full.size(); ++i) {
        full[i] = static_cast<std::uint8_t>(i);
    }
    // The second record takes the highest place that 256 bytes can have: 0xFF00 + 255 = 0xFFFF.
    const TBytes container =
        HandContainer({}, {{.Key = 0x1234, .Address = 0x1234, .LengthByte = 1, .Data = {0x42}},
                           {.Key = 0x00FF, .Address = 0xFF00, .LengthByte = 0, .Data = full},
                           {.Key = 0xA55A, .Address = 0x0007, .LengthByte = 3, .Data = {1, 2, 3}}});
    // The key bytes lie little-endian at the start of the first record.
    ASSERT_EQ(container[60], 0x34);
    ASSERT_EQ(container[61], 0x12);

    ASSERT_TRUE(LoadFile(container));
    EXPECT_TRUE(messages.Shown.empty());
    const TRecordList& list = firmware.RecordList();
    ASSERT_EQ(list.size(), 3u);

    EXPECT_EQ(list[0].Key, 0x1234);
    EXPECT_EQ(list[0].Address, 0x1234);
    // Length counts the stored body without the key: command, two address bytes, length byte, data
    // and checksum. One data byte gives 5 + 1 = 6, and the 256 and 3 bytes below give 261 and 8.
    EXPECT_EQ(list[0].Length, 6);
    EXPECT_EQ(list[1].Key, 0x00FF);
    EXPECT_EQ(list[1].Address, 0xFF00);
    EXPECT_EQ(list[1].Length, 261);
    EXPECT_EQ(list[2].Address, 0x0007);
    EXPECT_EQ(list[2].Length, 8);

    // RawBytes are the stored bytes after each key, untouched.
    std::size_t offset = 60;
    // Walks the container from the end of the header, stepping over a two-byte key and a body each
    // time: 60, 68, 331 and finally 341, which must be the container's size.
    for (const TLDane& record : list) {
        ASSERT_EQ(record.RawBytes.size(), record.Length);
        EXPECT_EQ(record.RawBytes, TBytes(container.begin() + offset + 2,
                                          container.begin() + offset + 2 + record.Length));
        // The list keeps the bytes scrambled, and the record's own key turns the first one back
        // into the command.
        EXPECT_EQ(DescrambleText(record.RawBytes, 1, record.Key)[0], kRecordCommand);
        offset += 2 + record.Length;
    }
    EXPECT_EQ(offset, container.size());

    const THeaderInfo info = firmware.GetHeaderInfo();
    EXPECT_EQ(info.Version, "205 PL");
    EXPECT_EQ(info.BuildTime, "1700000000");
    EXPECT_EQ(info.KindCode, "00");
    EXPECT_EQ(info.Source, TImageSource::srcFile);
    EXPECT_EQ(info.FilePath, path);
}

// A whole container worked by a separate script from the layout and the scrambler's
// definition (K = 0x4D), not by this code base: header key 0x1234 (stored 34 12), header
// "205 PL" / "1700000000" / "00" padded with blanks and zeros, then one record with key
// 0x00FF (stored FF 00) and the body 57 01 02 01 42 9D (address 0x0102, L = 1, data 0x42).
// By hand: the first header byte '2' = 0x32 gives 0x32 + 0x4D - 0x12 = 0x6D, and the
// record's 0x57 gives 0x57 + 0x4D - 0x00 = 0xA4.
TEST_F(FirmWareTest, ContainerWorkedOutsideTheCodeLoads) {
    // The key is stored low byte first but the address high byte first, so 01 02 is 0x0102. The
    // last body byte is the sum of the others modulo 256: 57 + 01 + 02 + 01 + 42 = 9D in
    // hexadecimal.
    const TBytes container = {
        0x34, 0x12, 0x6D, 0xC0, 0xB8, 0xE3, 0x37, 0xDA, 0x85, 0x77, 0xB7, 0x01, 0xA5, 0x1C,
        0x4E, 0x78, 0xB0, 0xC5, 0xCD, 0x33, 0x1E, 0x8E, 0x0B, 0xC4, 0x6D, 0xA0, 0xA9, 0x95,
        0x93, 0xCF, 0x40, 0xD2, 0xBC, 0xD3, 0xAC, 0xB7, 0x35, 0x5A, 0x9D, 0xB7, 0xF9, 0xE2,
        0xBA, 0x11, 0x20, 0x9A, 0xCB, 0x13, 0x66, 0x2D, 0x08, 0xDC, 0xEE, 0x60, 0x8D, 0xB1,
        0xAD, 0x33, 0x2E, 0xF9, 0xFF, 0x00, 0xA4, 0x95, 0x73, 0x4A, 0xB0, 0x38};
    ASSERT_TRUE(LoadFile(container));
    EXPECT_TRUE(messages.Shown.empty());
    const THeaderInfo info = firmware.GetHeaderInfo();
    EXPECT_EQ(info.Version, "205 PL");
    EXPECT_EQ(info.BuildTime, "1700000000");
    EXPECT_EQ(info.KindCode, "00");
    const TRecordList& list = firmware.RecordList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Key, 0x00FF);
    EXPECT_EQ(list[0].Address, 0x0102);
    EXPECT_EQ(list[0].Length, 6);
    EXPECT_EQ(list[0].RawBytes, (TBytes{0xA4, 0x95, 0x73, 0x4A, 0xB0, 0x38}));
}

// A header with nothing behind it is a valid image of zero records, not a truncated one.
TEST_F(FirmWareTest, HeaderOnlyContainerGivesAnEmptyList) {
    const TBytes container = HandContainer({}, {});
    ASSERT_EQ(container.size(), 60u);
    EXPECT_TRUE(LoadFile(container));
    EXPECT_TRUE(firmware.RecordList().empty());
    EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(FirmWareTest, HeaderChecksumOffByOneIsRefusedWithTheMessageOnce) {
    // Both directions are tried, since a check that caught only sums that are too large would pass
    // with one of them.
    for (const int delta : {1, -1}) {
        messages.Shown.clear();
        const TBytes container = HandContainer({.ChecksumDelta = delta}, {THandRecord{}});
        EXPECT_FALSE(LoadFile(container));
        // Comparing the whole list also fails if the message is shown twice.
        EXPECT_EQ(messages.Shown, std::vector<std::string>{kBadImageMessage});
        EXPECT_TRUE(firmware.RecordList().empty());

        messages.Shown.clear();
        EXPECT_FALSE(LoadEmbedded(container));
        EXPECT_EQ(messages.Shown, std::vector<std::string>{kBadImageMessage});
        EXPECT_TRUE(records.empty());
    }
    // Pins the Polish wording itself; the comparisons above would follow any change to the
    // constant.
    EXPECT_EQ(std::string(kBadImageMessage), "Wskazany plik nie jest prawidłowym plikiem");
}

TEST_F(FirmWareTest, ContainerShorterThanItsHeaderIsRefused) {
    // Nothing at all, half a key, a key alone, a cut in the middle, and one byte short of the 60
    // needed.
    for (const std::size_t size : {0, 1, 2, 30, 59}) {
        messages.Shown.clear();
        TBytes container = HandContainer({}, {});
        container.resize(size);
        EXPECT_FALSE(LoadFile(container)) << size;
        EXPECT_TRUE(firmware.RecordList().empty());
    }
}

struct KindCase {
    std::string stored;  // the two bytes as they lie in the header
    bool accepted;
    std::string kept;
};

// FirmWareTest is already a ::testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class KindCodeTest : public FirmWareTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindCodeTest, OnlyADecimalZeroPasses) {
    const KindCase& c = GetParam();
    const bool loaded = LoadFile(HandContainer({.KindCode = c.stored}, {THandRecord{}}));
    EXPECT_EQ(loaded, c.accepted);
    EXPECT_TRUE(messages.Shown.empty());  // refused silently
    EXPECT_EQ(firmware.RecordList().size(), c.accepted ? 1u : 0u);
    // A refused image still reports its kind code, trimmed; it is the records that are withheld.
    EXPECT_EQ(firmware.GetHeaderInfo().KindCode, c.kept);
}

// The code is trimmed and must then read as a whole number equal to zero, so a sign in front
// passes but one behind does not, and blanks alone leave no number. The case with a zero byte
// needs its explicit length, or the literal would end before it.
INSTANTIATE_TEST_SUITE_P(Cases, KindCodeTest,
                         ::testing::Values(KindCase{"00", true, "00"}, KindCase{"0 ", true, "0"},
                                           KindCase{" 0", true, "0"},
                                           KindCase{std::string("0\0", 2), true, "0"},
                                           KindCase{"+0", true, "+0"}, KindCase{"-0", true, "-0"},
                                           KindCase{"01", false, "01"}, KindCase{"AB", false, "AB"},
                                           KindCase{"  ", false, ""}, KindCase{"1 ", false, "1"},
                                           KindCase{"0-", false, "0-"}));

struct VersionCase {
    std::string stored;
    std::string kept;
};

class VersionTextTest : public FirmWareTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTextTest, IsTrimmedOfBlanksAndZeroBytes) {
    ASSERT_TRUE(LoadFile(HandContainer({.Version = GetParam().stored}, {})));
    EXPECT_EQ(firmware.GetHeaderInfo().Version, GetParam().kept);
}

// Each stored text fills the ten-byte field exactly. Trimming takes tabs as well as blanks and
// zero bytes from the ends but leaves the blank inside 1.2 AB, and a text of ten characters has no
// terminator to stop at.
INSTANTIATE_TEST_SUITE_P(Cases, VersionTextTest,
                         ::testing::Values(VersionCase{"123       ", "123"},
                                           VersionCase{std::string("123\0\0\0\0\0\0\0", 10), "123"},
                                           VersionCase{"  1.2 AB\t ", "1.2 AB"},
                                           VersionCase{"0123456789", "0123456789"},
                                           // Windows-1250 bytes are kept as they are.
                                           VersionCase{"\xB9\xE6 PL     ", "\xB9\xE6 PL"}));

// The two faults that the loader mends: a damaged record, and data ending inside one.
struct DamageCase {
    // Becomes part of the test's name, so it must be unique within its list and hold only letters,
    // digits and underscores.
    const char* name;
    // Called inside the test, so a container is built when its own case runs.
    std::function<TBytes()> make;
    std::string message;
};

// Serves both lists of cases below: records that are damaged, and intact records that the device
// cannot take.
class DamagedRecordTest : public FirmWareTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRecordTest, IsRefusedNamingTheRecordAndNoListIsMade) {
    const DamageCase& c = GetParam();
    const TBytes container = c.make();
    EXPECT_FALSE(LoadFile(container));
    EXPECT_EQ(messages.Shown, std::vector<std::string>{c.message});
    // Good records in front of the faulty one are dropped too, so no partly read image is left
    // behind.
    EXPECT_TRUE(firmware.RecordList().empty());

    // The same bytes loaded from memory must give the same text, byte offset included.
    messages.Shown.clear();
    EXPECT_FALSE(LoadEmbedded(container));
    EXPECT_EQ(messages.Shown, std::vector<std::string>{c.message});
    EXPECT_TRUE(records.empty());
}

// Two key bytes, command, two address bytes, length byte, two data bytes and checksum make the 9,
// so a record after this one starts at byte 60 + 9 = 69, the offset that recurs in the messages
// below.
const THandRecord kOne{
    .Key = 0x1111, .Address = 0x0100, .LengthByte = 2, .Data = {1, 2}};  // 9 bytes
// Wrong in its checksum alone, by one; the command and the address range would be accepted.
const THandRecord kBad{
    .Key = 0x2222, .Address = 0x0200, .LengthByte = 1, .Data = {7}, .ChecksumDelta = 1};

// Takes drop bytes off the end of an otherwise good container. The subtraction is unsigned, so
// drop must not be larger than the container.
TBytes Cut(const std::vector<THandRecord>& list, std::size_t drop) {
    TBytes bytes = HandContainer({}, list);
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Record numbers and byte offsets in the messages count from 0. Texts written out in full pin the
// wording, while the cases that call a message helper check the numbers. The long record takes 263
// bytes and loses 100, which shows as a cut only if its length byte 0 is read as 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecordTest,
    ::testing::Values(
        DamageCase{"ChecksumOfFirstRecord",
                   [] {
                       return HandContainer({}, {kBad, kOne});
                   },
                   "Błędna suma kontrolna rekordu nr 0 (bajt 60 pliku). Obraz firmware odrzucony."},
        DamageCase{"ChecksumOfSecondRecord",
                   [] {
                       // The fault belongs to the middle record, and the good one behind it does
                       // not rescue the image.
                       return HandContainer({}, {kOne, kBad, kOne});
                   },
                   RecordChecksumMessage(1, 69)},
        DamageCase{"LoneKeyByte",
                   [] {
                       // A single byte after a complete record counts as the start of another
                       // record, not as padding to be ignored.
                       TBytes b = HandContainer({}, {kOne});
                       b.push_back(0x34);
                       return b;
                   },
                   "Niekompletny rekord nr 1 (bajt 69 pliku): dane kończą się wewnątrz "
                   "rekordu. Obraz firmware odrzucony."},
        DamageCase{"KeyWithoutBody",
                   [] {
                       // Of the 18 record bytes 11 are left: the first record and the two key
                       // bytes of the second.
                       return Cut({kOne, kOne}, 7);
                   },
                   TruncatedRecordMessage(1, 69)},
        DamageCase{"ThreeBodyBytes",
                   [] {
                       // 14 record bytes are left, so the second record has its command and
                       // address but not the length byte that tells how much should follow.
                       return Cut({kOne, kOne}, 4);
                   },
                   TruncatedRecordMessage(1, 69)},
        DamageCase{"DataCutShort",
                   [] {
                       // All that is missing is the checksum, the last byte of the record.
                       return Cut({kOne, kOne}, 1);
                   },
                   TruncatedRecordMessage(1, 69)},
        DamageCase{
            "LongRecordCutShort",
            [] { return Cut({{.LengthByte = 0, .Data = std::vector<std::uint8_t>(256, 9)}}, 100); },
            TruncatedRecordMessage(0, 60)}),
    [](const auto& row) { return std::string(row.param.name); });

// Records the device cannot take: refused on the same path as a damaged record, before
// any port is opened.
THandRecord WithKey(THandRecord record, std::uint16_t key) {
    // The record was passed by value, so the shared constants keep their own keys.
    record.Key = key;
    return record;
}

// Differs from kOne in key and address, so the two can stand side by side without a clash.
const THandRecord kTwo{.Key = 0x3333, .Address = 0x0200, .LengthByte = 1, .Data = {7}};

// Nothing is cut or given a wrong sum here: the refusal rests on the command byte or the address
// range, and the message also names the record's key.
INSTANTIATE_TEST_SUITE_P(
    DeviceCannotTake, DamagedRecordTest,
    ::testing::Values(
        DamageCase{"FinalCommandInsteadOfARecord",
                   [] {
                       THandRecord final = kTwo;
                       final.Command = 0x10;
                       return HandContainer({}, {kOne, final});
                   },
                   "Rekord nr 1 (bajt 69 pliku, klucz 0x3333) nie jest poleceniem zapisu: jego "
                   "pierwszy bajt to 0x10 zamiast 0x57. Obraz firmware odrzucony."},
        DamageCase{"DataPastTheTop",
                   [] {
                       // The first data byte fits at 0xFFFF, but the second would need 0x10000.
                       return HandContainer(
                           {},
                           {{.Key = 0x3333, .Address = 0xFFFF, .LengthByte = 2, .Data = {5, 6}}});
                   },
                   "Rekord nr 0 (bajt 60 pliku, klucz 0x3333) wychodzi poza adres 0xFFFF: "
                   "adres 0xFFFF, długość danych 2. Obraz firmware odrzucony."},
        DamageCase{"FullRecordOneBytePastTheTop",
                   [] {
                       // Ends at 0xFF01 + 255 = 0x10000, one byte further than the 256-byte record
                       // at 0xFF00 that is accepted above. The message gives the length as 256,
                       // not as the stored 0.
                       return HandContainer({}, {{.Key = 0x3333,
                                                  .Address = 0xFF01,
                                                  .LengthByte = 0,
                                                  .Data = std::vector<std::uint8_t>(256, 1)}});
                   },
                   RecordPastTopMessage({0, 60, 0x3333}, 0xFF01, 256)}),
    [](const auto& row) { return std::string(row.param.name); });

// The keys a file's records have: the programmer sends each record with a key of its own
// (see TRunKeys), so neither shared nor unreadable keys refuse an image. The records
// are kept as the file holds them.
struct TKeyCase {
    const char* name;
    // Gives records and not a finished container, so that the test can compare the loaded keys
    // with them afterwards.
    std::function<std::vector<THandRecord>()> records;
};

class KeysOfTheFile : public FirmWareTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(KeysOfTheFile, RefuseNoImage) {
    const std::vector<THandRecord> hand = GetParam().records();
    ASSERT_TRUE(LoadFile(HandContainer({}, hand)));
    EXPECT_TRUE(messages.Shown.empty());
    // ASSERT, because the loop indexes the loaded list by the positions in hand.
    ASSERT_EQ(firmware.RecordList().size(), hand.size());
    for (std::size_t i = 0; i < hand.size(); ++i) {
        EXPECT_EQ(firmware.RecordList()[i].Key, hand[i].Key) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysOfTheFile,
    ::testing::Values(
        // The largest and smallest keys whose acknowledgement holds FF FF.
        TKeyCase{"UnreadableAcknowledgement",
                 [] {
                     // The iterator is dereferenced without a check, so the set of keys must not
                     // be empty.
                     return std::vector<THandRecord>{
                         kOne, WithKey(kTwo, *test::UnreadableAckKeys().rbegin())};
                 }},
        TKeyCase{"UnreadableAcknowledgementOfTheOtherKey",
                 [] {
                     return std::vector<THandRecord>{
                         WithKey(kTwo, *test::UnreadableAckKeys().begin())};
                 }},
        TKeyCase{"NeighboursShareAKey",
                 [] {
                     // The second and third records both have key 0x1111, so the shared key lies
                     // between direct neighbours.
                     return std::vector<THandRecord>{kTwo, kOne, WithKey(kTwo, kOne.Key)};
                 }},
        TKeyCase{"NeighboursWithConfusableKeys",
                 [] {
                     const auto [earlier, later] = test::ConfusableKeyPair();
                     return std::vector<THandRecord>{WithKey(kOne, earlier), WithKey(kTwo, later)};
                 }},
        TKeyCase{"FinalCommandsKey",
                 [] { return std::vector<THandRecord>{WithKey(kOne, 0x2F71)}; }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FirmWareTest, OverlappingRecordsAndAKeyUsedAgainLaterAreAccepted) {
    // A later record may patch an earlier one.
    const THandRecord patch{.Key = 0x2222, .Address = 0x0101, .LengthByte = 2, .Data = {8, 9}};
    // kOne covers 0x0100 and 0x0101, and patch covers 0x0101 and 0x0102, so they meet at 0x0101.
    // The third record repeats the first one's key with another key between them, and all three
    // stay in the list, unmerged.
    EXPECT_TRUE(LoadFile(HandContainer({}, {kOne, patch, kOne})));
    EXPECT_TRUE(messages.Shown.empty());
    EXPECT_EQ(firmware.RecordList().size(), 3u);
}

// The last byte lands on 0xFFFE + 1 = 0xFFFF; the same length one address higher is refused as
// DataPastTheTop.
TEST_F(FirmWareTest, RecordEndingExactlyAtTheTopIsAccepted) {
    EXPECT_TRUE(LoadFile(
        HandContainer({}, {{.Key = 0x3333, .Address = 0xFFFE, .LengthByte = 2, .Data = {5, 6}}})));
}

TEST_F(FirmWareTest, EmbeddedImageServesWhenNoFileIsNamed) {
    const TBytes container = HandContainer({.Version = "300 X     "}, {THandRecord{}});
    // An empty name, a missing file and a folder all fall back to the embedded image. LoadImage
    // returns true for each, so Source and the empty FilePath are what tell a caller that the
    // named file was not used.
    for (const std::string& name : {std::string(), dir.Path("missing.zov"), dir.Path("")}) {
        embedded = container;
        TFirmWare loader(messages, embedded);
        ASSERT_TRUE(loader.LoadImage(name)) << name;
        EXPECT_EQ(loader.GetHeaderInfo().Source, TImageSource::srcMemory);
        EXPECT_EQ(loader.GetHeaderInfo().FilePath, "");
        EXPECT_EQ(loader.GetHeaderInfo().Version, "300 X");
        EXPECT_EQ(loader.RecordList().size(), 1u);
    }
}

// The limit applies to the reported FilePath, not to the path that is opened: nothing was written
// under the first 255 characters and the embedded image is empty, so a load by the cut path could
// not succeed.
TEST_F(FirmWareTest, PathLongerThan255CharactersIsCut) {
#ifdef _WIN32
    GTEST_SKIP() << "a 300-character path is beyond MAX_PATH there";
#endif
    // 300 characters in all, through nested folders (a file name alone may not be that
    // long), from a fixed short root: the temporary folder's own path may be long.
    const std::filesystem::path root = "/tmp/zov-" + std::to_string(::getpid());
    std::string longPath =
        root.string() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/";
    // With a root of 16 characters the folders make 16 + 1 + 120 + 1 + 120 + 1 = 259, leaving 41
    // for the file name. The root must stay short, because the subtraction is unsigned.
    longPath += std::string(300 - longPath.size(), 'c');
    std::filesystem::create_directories(std::filesystem::path(longPath).parent_path());
    const TBytes container = HandContainer({}, {});
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the load.
    std::ofstream(longPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(container.data()),
               static_cast<std::streamsize>(container.size()));
    const bool loaded = firmware.LoadImage(longPath);
    // Removed before the assertions, because a failed ASSERT leaves the test at once and would
    // skip the clean-up.
    std::filesystem::remove_all(root);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(longPath.size(), 300u);
    EXPECT_EQ(firmware.GetHeaderInfo().FilePath, longPath.substr(0, 255));
}

// The limit counts characters, not bytes. The Polish text has 256 characters in 258 bytes; the cut
// drops the last letter and keeps 255 characters in 256 bytes.
TEST(CutFilePath, NeverSplitsACharacter) {
    EXPECT_EQ(CutFilePath(std::string(255, 'x')), std::string(255, 'x'));
    // 254 single bytes and then a two-byte letter: 255 characters, kept whole.
    const std::string polish = std::string(254, 'x') + "ą" + "ę";
    EXPECT_EQ(CutFilePath(polish), std::string(254, 'x') + "ą");
}

// The file counts as present, so a failed read throws and does not fall back to the embedded image
// as a missing file would. The path is particular to Linux.
TEST_F(FirmWareTest, ExistingFileThatCannotBeReadThrows) {
    // Reading this process's memory at offset 0 fails with an I/O error.
    ASSERT_TRUE(ImageFileExists("/proc/self/mem"));
    EXPECT_THROW(firmware.LoadImage("/proc/self/mem"), std::system_error);
    EXPECT_TRUE(firmware.RecordList().empty());
}

// With neither a file nor embedded bytes there is no image to refuse, so the caller gets an
// exception and no message.
TEST_F(FirmWareTest, MissingEmbeddedImageThrows) {
    EXPECT_THROW(firmware.LoadImage(""), std::runtime_error);  // built with an empty span
    EXPECT_TRUE(messages.Shown.empty());
    EXPECT_TRUE(firmware.RecordList().empty());
}

// Agrees with the fallback tested above, where a folder or an empty name counts as no file.
TEST_F(FirmWareTest, ADirectoryIsNotAnImageFile) {
    EXPECT_FALSE(ImageFileExists(dir.Path("")));
    EXPECT_FALSE(ImageFileExists(""));
    EXPECT_TRUE(ImageFileExists(dir.Write("f", TBytes{1})));
}

TEST_F(FirmWareTest, GetHeaderInfoReturnsACopy) {
    ASSERT_TRUE(LoadFile(HandContainer({}, {})));
    THeaderInfo copy = firmware.GetHeaderInfo();
    copy.Version = "changed";
    EXPECT_EQ(firmware.GetHeaderInfo().Version, "205 PL");
}

// The second file begins with a good record, so an empty list shows that the old records and the
// newly read one are both gone.
TEST_F(FirmWareTest, ASecondLoadThatFailsLeavesNoRecordsOfTheFirst) {
    ASSERT_TRUE(LoadFile(HandContainer({}, {kOne})));
    ASSERT_EQ(firmware.RecordList().size(), 1u);
    EXPECT_FALSE(LoadFile(HandContainer({}, {kOne, kBad}), "second.zov"));
    EXPECT_TRUE(firmware.RecordList().empty());
}

// The second argument is the index of the last byte, not a count: -1 gives nothing, 0 gives one
// byte and 3 gives all four.
TEST(BytesToText, TakesNPlusOneBytes) {
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    EXPECT_EQ(BytesToText(bytes, -1), TBytes{});
    EXPECT_EQ(BytesToText(bytes, 0), TBytes{1});
    EXPECT_EQ(BytesToText(bytes, 3), (TBytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace zov
