// zovimg as a user runs it: the built binary, its output and its exit status.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "image/container_format.h"
#include "image/firmware.h"
#include "image/intel_hex.h"
#include "support/handmade_container.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

using test::HandContainer;
using test::THandRecord;

// What one command line left behind: its exit status and both output streams in full. A status of
// -1 means that the shell did not end by exiting.
struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Text(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program as a separate process through the shell. Google Test builds a new fixture
// object for each test, so a test starts with a TTempDir of its own, which also receives the
// captured streams; the next Run in the same test overwrites them.
class ZovImgTest : public ::testing::Test {
  protected:
    // Environment: assignments put before the command, as a shell reads them.
    TRun Run(const std::string& arguments, int seconds = 30, const std::string& environment = "") {
        // A hung zovimg ends as status 124 instead of hanging the suite.
        const std::string command = environment + " timeout " + std::to_string(seconds) + " '" +
                                    ZOVIMG_PATH + "' " + arguments + " >'" + dir.Path("stdout") +
                                    "' 2>'" + dir.Path("stderr") + "'";
        // The command reaches the shell as one string with arguments pasted in unquoted, so
        // callers quote names and versions themselves and may even add a pipe. The return value is
        // a wait status, from which an exit code may be taken only when WIFEXITED holds.
        const int raw = std::system(command.c_str());
        TRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Text(dir.Read("stdout"));
        run.err = Text(dir.Read("stderr"));
        return run;
    }
    std::string Q(const std::string& name) { return "'" + dir.Path(name) + "'"; }

    test::TTempDir dir;
};

// Three data lines but two runs: 16 bytes at 0x0100 and 4 at 0x0110 touch and make one run of 20,
// and 2 bytes stand alone at 0x8000. Tests that expect two records in the packed file depend on
// this shape.
const char* const kHex =
    ":10010000000102030405060708090A0B0C0D0E0F77\n"
    ":0401100010111213A5\n"
    ":02800000AABB19\n"
    ":00000001FF\n";

// Takes one input through the four commands: pack writes out.zov, check accepts it, inspect
// describes it and unpack turns it back into Intel HEX. The later steps read what pack wrote, so
// its status is tested with ASSERT.
TEST_F(ZovImgTest, PackThenCheckInspectAndUnpackRoundTrip) {
    dir.Write("in.hex", std::string(kHex));
    const TRun pack = Run("pack " + Q("in.hex") + " -o " + Q("out.zov") +
                          " --version '205 PL' --build-time 86400 --seed 1");
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_TRUE(pack.err.empty()) << pack.err;

    const TRun check = Run("check " + Q("out.zov"));
    EXPECT_EQ(check.status, 0) << check.err;

    const TRun inspect = Run("inspect --json " + Q("out.zov"));
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    const auto json = nlohmann::json::parse(inspect.out);
    EXPECT_EQ(json["version"], "205 PL");
    EXPECT_EQ(json["version_text"], "2.05 PL");
    EXPECT_EQ(json["build_time"], 86400);
    EXPECT_EQ(json["kind_code"], "00");
    EXPECT_EQ(json["header_ok"], true);
    ASSERT_EQ(json["records"].size(), 2u);
    EXPECT_EQ(json["records"][0]["index"], 0);
    EXPECT_EQ(json["records"][0]["offset"], 60);
    EXPECT_EQ(json["records"][0]["address"], 0x0100);
    EXPECT_EQ(json["records"][0]["length"], 20);
    EXPECT_EQ(json["records"][0]["checksum_ok"], true);
    // The header area ends at 60, and the first record takes 2 key bytes, 20 data bytes and 5
    // others, so the second begins at 87.
    EXPECT_EQ(json["records"][1]["offset"], 60 + 2 + 20 + 5);
    EXPECT_EQ(json["records"][1]["address"], 0x8000);
    EXPECT_EQ(json["records"][1]["length"], 2);
    const TBytes container = dir.Read("out.zov");
    // The expected key is read from the file, not written here as a constant tied to the seed. It
    // stands in the record's first two bytes, low byte first: 34 12 would read as 0x1234.
    EXPECT_EQ(json["records"][0]["key"], container[60] | container[61] << 8);

    const TRun text = Run("inspect " + Q("out.zov"));
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("86400 (1970-01-02)"), std::string::npos) << text.out;

    const TRun unpack = Run("unpack " + Q("out.zov") + " -o " + Q("back.hex"));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // Compared as parsed images, not as text, since the writer may split its lines elsewhere than
    // kHex does.
    EXPECT_EQ(ReadIntelHex(Text(dir.Read("back.hex"))), ReadIntelHex(kHex));

    // The same seed gives the same file.
    ASSERT_EQ(Run("pack " + Q("in.hex") + " -o " + Q("again.zov") +
                  " --version '205 PL' --build-time 86400 --seed 1")
                  .status,
              0);
    EXPECT_EQ(dir.Read("again.zov"), container);
}

// kHex as S-records (lines worked out by a separate script from the record layout).
const char* const kSRecords =
    "S1130100000102030405060708090A0B0C0D0E0F73\n"
    "S107011010111213A1\n"
    "S206008000AABB14\n"
    "S9030000FC\n";

// The same content in two formats must give the same container, byte for byte. Seed and build time
// are given so that both runs work with equal values. The S-records mix types S1 and S2, which
// must leave no trace in the packed file.
TEST_F(ZovImgTest, SRecordsPackToTheSameContainerAsTheirIntelHex) {
    dir.Write("in.hex", std::string(kHex));
    dir.Write("in.s19", std::string(kSRecords));
    const std::string options = " --version '205 PL' --build-time 86400 --seed 1";
    ASSERT_EQ(Run("pack " + Q("in.hex") + " -o " + Q("hex.zov") + options).status, 0);
    const TRun pack = Run("pack " + Q("in.s19") + " -o " + Q("srec.zov") + options);
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(dir.Read("srec.zov"), dir.Read("hex.zov"));
}

// Some tools write S-records without the end record: packed, with a word on the cut it
// may hide. An Intel HEX file's entry point (type 05, as objcopy writes it) is skipped.
TEST_F(ZovImgTest, FilesOfTheUsualToolsPackToTheSameContainer) {
    const std::string options = " --version '205 PL' --build-time 86400 --seed 1";
    dir.Write("in.hex", std::string(kHex));
    ASSERT_EQ(Run("pack " + Q("in.hex") + " -o " + Q("hex.zov") + options).status, 0);
    std::string noEnd = kSRecords;
    // S occurs only at the start of a line, so erasing from the first S9 onward removes just the
    // end record.
    noEnd.erase(noEnd.find("S9"));
    std::string withStart = kHex;
    withStart.insert(withStart.find(":00000001FF"), ":0400000500000100F6\n");
    struct TFile {
        const char* name;
        std::string text;
        std::string warning;
    };
    for (const TFile& file :
         {TFile{"noend.s19", noEnd,
                "warning: no end record (S9 or S8); packed as it is, but if the file was cut "
                "short, compare it with the file its tool wrote\n"},
          TFile{"start.hex", withStart, ""}}) {
        dir.Write(file.name, file.text);
        const TRun pack = Run("pack " + Q(file.name) + " -o " + Q("x.zov") + options);
        ASSERT_EQ(pack.status, 0) << pack.err;
        // The whole of standard error is compared: the S-record file brings exactly one warning
        // with its path, the Intel HEX file nothing at all. Status 0 for both keeps the warning
        // apart from a refusal.
        EXPECT_EQ(pack.err, file.warning.empty()
                                ? ""
                                : "zovimg: " + dir.Path(file.name) + ": " + file.warning);
        EXPECT_EQ(dir.Read("x.zov"), dir.Read("hex.zov")) << file.name;
    }
}

TEST_F(ZovImgTest, RawBinaryIsPackedAtTheGivenAddress) {
    dir.Write("in.bin", TBytes{0x00, 0x3A, 0x53, 0xFF});  // ':' and 'S' are data here
    // Four bytes from 0xFFFC end at 0xFFFF, the last address there is.
    THexImage expected;
    expected[0xFFFC] = {0x00, 0x3A, 0x53, 0xFF};
    // 65532 is 0xFFFC: decimal and hexadecimal name the same address.
    for (const char* address : {"0xFFFC", "65532"}) {
        // Neither seed nor build time is given, so the test compares the unpacked content instead
        // of container bytes. The second pass writes over bin.zov and back.hex, so existing
        // regular files must be accepted as outputs.
        const TRun pack = Run("pack " + Q("in.bin") + " --address " + address + " -o " +
                              Q("bin.zov") + " --version 205");
        ASSERT_EQ(pack.status, 0) << pack.err;
        ASSERT_EQ(Run("unpack " + Q("bin.zov") + " -o " + Q("back.hex")).status, 0);
        EXPECT_EQ(ReadIntelHex(Text(dir.Read("back.hex"))), expected) << address;
    }
}

TEST_F(ZovImgTest, InspectDescribesADamagedFileWithoutFailing) {
    TBytes damaged =
        HandContainer({.ChecksumDelta = 1}, {THandRecord{}, THandRecord{.ChecksumDelta = 1}});
    damaged.push_back(0x42);  // a lone key byte
    dir.Write("bad.zov", damaged);
    const TRun inspect = Run("inspect --json " + Q("bad.zov"));
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    const auto json = nlohmann::json::parse(inspect.out);
    EXPECT_EQ(json["header_ok"], false);
    // The stray byte counts as a third record. A record with one data byte takes 8 bytes, so the
    // three start at 60, 68 and 76; the last is too short to hold an address, which is therefore
    // null.
    ASSERT_EQ(json["records"].size(), 3u);
    EXPECT_EQ(json["records"][1]["checksum_ok"], false);
    EXPECT_EQ(json["records"][2]["offset"], 76);
    EXPECT_TRUE(json["records"][2]["address"].is_null());

    EXPECT_EQ(Run("inspect " + Q("bad.zov")).status, 0);
    // Five bytes are fewer than the 60 of key and header, yet inspect must succeed and print JSON
    // that parses.
    dir.Write("garbage.zov", TBytes{0xFF, 0x81, 0x98, 0x00, 0x7F});
    const TRun garbage = Run("inspect --json " + Q("garbage.zov"));
    EXPECT_EQ(garbage.status, 0) << garbage.err;
    EXPECT_NO_THROW(nlohmann::json::parse(garbage.out));
}

// A user types the version as the programmer shows it; the header holds it without the
// full stop, and the programmer shows it back as typed.
TEST_F(ZovImgTest, PackTakesTheVersionAsTheProgrammerShowsIt) {
    dir.Write("in.hex", std::string(kHex));
    struct TForm {
        const char* typed;
        const char* header;
        const char* shown;
    };
    // The last two rows show that a version typed with or without the full stop gives the same
    // header text. Without a suffix the shown form still ends in a blank, so the first row looks
    // for "version 2.05 , 2 records" in the output.
    for (const TForm& form : {TForm{"2.05", "205", "2.05 "}, TForm{"2.05 PL", "205 PL", "2.05 PL"},
                              TForm{"205 PL", "205 PL", "2.05 PL"}}) {
        const TRun pack = Run("pack " + Q("in.hex") + " -o " + Q("v.zov") + " --version '" +
                              form.typed + "' --seed 1");
        ASSERT_EQ(pack.status, 0) << form.typed << ": " << pack.err;
        const TRun check = Run("check " + Q("v.zov"));
        EXPECT_EQ(check.status, 0) << check.err;
        EXPECT_NE(check.out.find(std::string(": ok, version ") + form.shown + ", 2 records"),
                  std::string::npos)
            << check.out;
        EXPECT_TRUE(check.err.empty()) << check.err;
        const auto json = nlohmann::json::parse(Run("inspect --json " + Q("v.zov")).out);
        EXPECT_EQ(json["version"], form.header);
        EXPECT_EQ(json["warnings"], nlohmann::json::array());
    }
}

// A file made before pack took only such versions still loads, with a word about it.
TEST_F(ZovImgTest, CheckAndInspectSayWhenTheVersionIsNotThreeDigits) {
    // The shown form has a full stop put in after the first character, so "2.0" comes out as "2",
    // ".", ".0" and a blank.
    dir.Write("v.zov", HandContainer({.Version = "2.0"}, {THandRecord{}}));
    const std::string warning =
        "version \"2.0\" does not begin with three digits (\"205 PL\"): the programmer shows "
        "it as \"2..0 \" and reads its number as 200; pack it again with --version 2.05";
    const TRun check = Run("check " + Q("v.zov"));
    EXPECT_EQ(check.status, 0) << check.err;
    // For check the warning goes to standard error while the status stays 0; inspect puts the same
    // sentence into its report on standard output and into the JSON array.
    EXPECT_EQ(check.err, "zovimg: " + dir.Path("v.zov") + ": warning: " + warning + "\n");
    const TRun inspect = Run("inspect " + Q("v.zov"));
    EXPECT_NE(inspect.out.find("warning:      " + warning + "\n"), std::string::npos)
        << inspect.out;
    const auto json = nlohmann::json::parse(Run("inspect --json " + Q("v.zov")).out);
    EXPECT_EQ(json["warnings"], nlohmann::json::array({warning}));
}

// One refused command: prepare puts the needed files into the test's folder, the command runs with
// that folder's path filled in, and message and lines say what standard error must hold.
struct BadInput {
    const char* name;
    std::function<void(const test::TTempDir&)> prepare;
    std::string command;  // {} stands for the scratch folder
    std::string message;  // part of the last line on standard error
    int lines = 1;        // on standard error: one, or the loader's sentence and why
};

// ZovImgTest already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ZovImgRefuses : public ZovImgTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(ZovImgRefuses, WithOneMessageAndANonZeroStatus) {
    GetParam().prepare(dir);
    std::string command = GetParam().command;
    // Replaces each {} in turn by the folder's path, so "{}x.hex" names a file in the folder and a
    // lone {} names the folder itself. The path goes in unquoted and so must hold no blanks.
    for (std::size_t at; (at = command.find("{}")) != std::string::npos;) {
        command.replace(at, 2, dir.Path(""));
    }
    const TRun run = Run(command);
    EXPECT_NE(run.status, 0);
    // Finds the newline before the last line. The search starts at size - 2 to step over the
    // closing newline: for "a\nb\n" it starts at the b and finds index 1. With a single line it
    // finds none, and the message is looked for from the beginning.
    const std::size_t lastLine = run.err.rfind('\n', run.err.size() - 2);
    EXPECT_NE(run.err.find(GetParam().message, lastLine == std::string::npos ? 0 : lastLine),
              std::string::npos)
        << run.err;
    // The exact number of lines matters: usage text or a second complaint printed after the first
    // would fail here.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), GetParam().lines) << run.err;
    // The two-line form opens with the loader's Polish sentence, that the chosen file is not a
    // valid one. The reason follows on the second line, which is where the search above looks for
    // message.
    if (GetParam().lines == 2) {
        EXPECT_NE(run.err.find(": Wskazany plik nie jest prawidłowym plikiem\n"),
                  std::string::npos);
    }
}

const auto kNothing = [](const test::TTempDir&) {};
const auto kGoodHex = [](const test::TTempDir& d) { d.Write("in.hex", std::string(kHex)); };

// Expected texts built by functions such as RecordChecksumMessage follow any rewording inside
// them; the literal ones have to be changed by hand when the program's wording changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZovImgRefuses,
    ::testing::Values(
        BadInput{"CheckMissingFile", kNothing, "check {}none.zov", "none.zov: no such file"},
        BadInput{"InspectMissingFile", kNothing, "inspect {}none.zov", "no such file"},
        BadInput{"UnpackMissingFile", kNothing, "unpack {}none.zov -o {}x.hex", "no such file"},
        BadInput{"PackMissingFile", kNothing, "pack {}none.hex -o {}x.zov --version 100",
                 "no such file"},
        BadInput{"CheckDirectory", kNothing, "check {}", "directory"},
        BadInput{"CheckBadHeader",
                 [](const test::TTempDir& d) {
                     d.Write("h.zov", HandContainer({.ChecksumDelta = 1}, {}));
                 },
                 "check {}h.zov", "h.zov: the header checksum does not match", 2},
        BadInput{"CheckKindCode",
                 [](const test::TTempDir& d) {
                     d.Write("k.zov", HandContainer({.KindCode = "01"}, {}));
                 },
                 "check {}k.zov", "Kod rodzaju obrazu \"01\""},
        BadInput{"CheckKindCodeStartUpRefuses",
                 [](const test::TTempDir& d) {
                     d.Write("k.zov", HandContainer({.KindCode = "0 "}, {}));
                 },
                 "check {}k.zov", "starts only with \"00\""},
        BadInput{"CheckTruncated",
                 [](const test::TTempDir& d) {
                     // A record with one data byte takes 8 bytes; without its last byte 7 remain
                     // after offset 60, and the message names record 0 at that offset.
                     TBytes b = HandContainer({}, {THandRecord{}});
                     b.pop_back();
                     d.Write("t.zov", b);
                 },
                 "check {}t.zov", TruncatedRecordMessage(0, 60)},
        BadInput{"CheckRecordChecksum",
                 [](const test::TTempDir& d) {
                     d.Write("c.zov", HandContainer({}, {THandRecord{.ChecksumDelta = 1}}));
                 },
                 "check {}c.zov", RecordChecksumMessage(0, 60)},
        BadInput{"CheckShortFile",
                 [](const test::TTempDir& d) {
                     d.Write("s.zov", TBytes{1, 2, 3});
                 },
                 "check {}s.zov", "s.zov: too short: 3 bytes", 2},
        BadInput{"CheckIntelHex", kGoodHex, "check {}in.hex",
                 "in.hex: this is an Intel HEX file, not a firmware container: pack it with "
                 "zovimg pack",
                 2},
        BadInput{"UnpackBadRecord",
                 [](const test::TTempDir& d) {
                     d.Write("c.zov", HandContainer({}, {THandRecord{.ChecksumDelta = 1}}));
                 },
                 "unpack {}c.zov -o {}x.hex", RecordChecksumMessage(0, 60)},
        BadInput{"CheckRecordCommand",
                 [](const test::TTempDir& d) {
                     // The braces in the expected message hold the record's index, its offset and
                     // its key; 0x1234 is the key a THandRecord has unless a test sets one.
                     d.Write("r.zov", HandContainer({}, {THandRecord{.Command = 0x10}}));
                 },
                 "check {}r.zov", RecordCommandMessage({0, 60, 0x1234}, 0x10)},
        BadInput{"CheckPastTheTop",
                 [](const test::TTempDir& d) {
                     // Two bytes from 0xFFFF would put the second at 0x10000, one past the top.
                     d.Write(
                         "p.zov",
                         HandContainer({}, {{.Address = 0xFFFF, .LengthByte = 2, .Data = {1, 2}}}));
                 },
                 "check {}p.zov", RecordPastTopMessage({0, 60, 0x1234}, 0xFFFF, 2)},
        BadInput{"UnpackPastTheTop",
                 [](const test::TTempDir& d) {
                     d.Write(
                         "p.zov",
                         HandContainer({}, {{.Address = 0xFFFF, .LengthByte = 2, .Data = {1, 2}}}));
                 },
                 "unpack {}p.zov -o {}x.hex", RecordPastTopMessage({0, 60, 0x1234}, 0xFFFF, 2)},
        BadInput{"PackMalformedHex",
                 [](const test::TTempDir& d) {
                     d.Write("in.hex", std::string(":0100000001FE\n:01000000G1FE\n:00000001FF\n"));
                 },
                 "pack {}in.hex -o {}x.zov --version 100", "line 2: bad hex digit"},
        BadInput{"PackMalformedSRecords",
                 [](const test::TTempDir& d) {
                     d.Write("in.s19", std::string("S107000001020304EE\nS107000001020304EF\n"));
                 },
                 "pack {}in.s19 -o {}x.zov --version 100", "line 2: bad checksum"},
        BadInput{"PackJoinedHexFiles",
                 [](const test::TTempDir& d) {
                     d.Write("in.hex", std::string(":0100000001FE\n:00000001FF\n"
                                                   ":0100100001EE\n:00000001FF\n"));
                 },
                 "pack {}in.hex -o {}x.zov --version 100",
                 "line 3: data after the end-of-file record"},
        BadInput{"PackJoinedSRecordFiles",
                 [](const test::TTempDir& d) {
                     d.Write("in.s19", std::string("S107000001020304EE\nS9030000FC\n"
                                                   "S107001001020304DE\nS9030000FC\n"));
                 },
                 "pack {}in.s19 -o {}x.zov --version 100", "line 3: data after the end record"},
        BadInput{"PackAddressWithLeadingZero",
                 [](const test::TTempDir& d) {
                     // With its leading zero, 0100 could mean 100 or, read as octal, 64; pack
                     // refuses it instead of choosing. The seed 017 in the next row is refused in
                     // the same way.
                     d.Write("in.bin", TBytes{1, 2, 3});
                 },
                 "pack {}in.bin --address 0100 -o {}x.zov --version 100", "no leading zero"},
        BadInput{"PackSeedWithLeadingZero", kGoodHex,
                 "pack {}in.hex -o {}x.zov --version 100 --seed 017", "no leading zero"},
        BadInput{"PackNeitherFormat",
                 [](const test::TTempDir& d) {
                     d.Write("in.bin", TBytes{0x12, 0x34});
                 },
                 "pack {}in.bin -o {}x.zov --version 100", "give --address for a raw binary"},
        BadInput{"PackBinaryPastTheTop",
                 [](const test::TTempDir& d) {
                     // 0xFFFE leaves room for two bytes; the third would land at 0x10000.
                     d.Write("in.bin", TBytes{1, 2, 3});
                 },
                 "pack {}in.bin --address 0xFFFE -o {}x.zov --version 100", "past address 0xFFFF"},
        BadInput{"PackEmptyBinary", [](const test::TTempDir& d) { d.Write("in.bin", TBytes{}); },
                 "pack {}in.bin --address 0 -o {}x.zov --version 100", "empty file"},
        BadInput{"PackAddressOutOfRange", kGoodHex,
                 "pack {}in.hex --address 0x10000 -o {}x.zov --version 100", "--address"},
        BadInput{"PackVersionNotDigits", kGoodHex, "pack {}in.hex -o {}x.zov --version 2.5",
                 "version \"2.5\": type it as the programmer shows it"},
        BadInput{"PackVersionTwoDots", kGoodHex, "pack {}in.hex -o {}x.zov --version 2..0",
                 "version \"2..0\": type it as the programmer shows it"},
        BadInput{"PackVersionLongSuffix", kGoodHex,
                 "pack {}in.hex -o {}x.zov --version '2.05 PLN'",
                 "the programmer shows only two characters after the blank"},
        BadInput{"PackVersionTooLong", kGoodHex, "pack {}in.hex -o {}x.zov --version 12345678901",
                 "longer than 10 bytes"},
        BadInput{"PackKindTooLong", kGoodHex, "pack {}in.hex -o {}x.zov --version 100 --kind 000",
                 "kind code"},
        BadInput{"PackBuildTimeNotNumber", kGoodHex,
                 "pack {}in.hex -o {}x.zov --version 100 --build-time soon", "build-time"},
        BadInput{"PackNoVersion", kGoodHex, "pack {}in.hex -o {}x.zov", "--version"},
        BadInput{"PackUnwritableOutput", kGoodHex,
                 "pack {}in.hex -o {}no/such/folder/x.zov --version 100", "cannot write"},
        BadInput{"NoCommand", kNothing, "", "subcommand"},
        BadInput{"InspectEndlessDevice", kNothing, "inspect /dev/zero",
                 "/dev/zero: not a regular file"},
        BadInput{
            "CheckFifo",
            [](const test::TTempDir& d) { ASSERT_EQ(::mkfifo(d.Path("fifo").c_str(), 0600), 0); },
            "check {}fifo", "fifo: not a regular file"},
        BadInput{"InspectFileOverTheBound",
                 [](const test::TTempDir& d) {
                     // One byte more than 4 MiB, the largest size accepted. resize_file lengthens
                     // the empty file with zeros, so the test need not build the content in
                     // memory.
                     std::filesystem::resize_file(d.Write("big.zov", TBytes{}),
                                                  4 * 1024 * 1024 + 1);
                 },
                 "inspect --json {}big.zov", "larger than 4194304 bytes"},
        BadInput{"PackOutputIsAFifo",
                 [](const test::TTempDir& d) {
                     d.Write("in.hex", std::string(kHex));
                     // ASSERT_EQ returns from the lambda alone, which therefore has to return
                     // void, and the test body goes on after it. A plain open of a FIFO for
                     // writing waits for a reader, so a program that just opened its output would
                     // hang here until Run's time limit.
                     ASSERT_EQ(::mkfifo(d.Path("fifo").c_str(), 0600), 0);
                 },
                 "pack {}in.hex -o {}fifo --version 100", "it exists and is not a regular file"},
        BadInput{"UnpackOutputIsADirectory",
                 [](const test::TTempDir& d) { d.Write("c.zov", HandContainer({}, {})); },
                 "unpack {}c.zov -o {}", "it exists and is not a regular file"},
        BadInput{"UnpackOutputLinkToNothing",
                 [](const test::TTempDir& d) {
                     // The container without records is accepted, so the refusal comes from the
                     // output path: x.hex is a link whose target does not exist. A link to an
                     // existing file is followed, as a later test shows.
                     d.Write("c.zov", HandContainer({}, {}));
                     std::filesystem::create_symlink(d.Path("nowhere"), d.Path("x.hex"));
                 },
                 "unpack {}c.zov -o {}x.hex", "a symbolic link to nothing"}),
    [](const auto& row) { return std::string(row.param.name); });

// Overlapping records are accepted, with the same warning from check, inspect and inspect --json.
// Unpack has to give what the device would end up with, so record order decides: the 01 of record
// 1 replaces the byte of record 0.
TEST_F(ZovImgTest, OverlapsAreWarnedOfAndUnpackKeepsTheLaterBytes) {
    // 0x0100: AB, then 0x0100: 01 02 over it.
    dir.Write("o.zov",
              HandContainer(
                  {}, {{.Key = 0x1111, .Address = 0x0100},
                       {.Key = 0x2222, .Address = 0x0100, .LengthByte = 2, .Data = {0x01, 0x02}}}));
    // Record 0 has one byte and record 1 has two, so they share only 0x0100, which stands as both
    // ends of the range.
    const std::string warning =
        "record 1 writes over 1 byte(s) of record 0 between 0x0100 and 0x0100; the device "
        "keeps the later bytes";

    const TRun check = Run("check " + Q("o.zov"));
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find(": ok, version 2.05 PL, 2 records"), std::string::npos) << check.out;
    EXPECT_EQ(check.err, "zovimg: " + dir.Path("o.zov") + ": warning: " + warning + "\n");

    const TRun inspect = Run("inspect " + Q("o.zov"));
    EXPECT_EQ(inspect.status, 0);
    EXPECT_NE(inspect.out.find("warning:      " + warning + "\n"), std::string::npos)
        << inspect.out;
    const auto json = nlohmann::json::parse(Run("inspect --json " + Q("o.zov")).out);
    EXPECT_EQ(json["warnings"], nlohmann::json::array({warning}));
    EXPECT_EQ(json["accepted"], true);

    const TRun unpack = Run("unpack " + Q("o.zov") + " -o " + Q("o.hex"));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // 2 bytes at 0x0100: 02 + 01 + 00 + 00 + 01 + 02 = 0x06, checksum 0xFA.
    EXPECT_EQ(Text(dir.Read("o.hex")), ":020100000102FA\n:00000001FF\n");
}

// The programmer sends every record with a key of its own: keys shared by records, or
// whose acknowledgement would hold FF FF, are what the file holds and refuse nothing.
TEST_F(ZovImgTest, CheckAcceptsSharedAndUnreadableKeys) {
    // The records that follow the first set addresses of their own, so the repeated keys are what
    // this file puts to the test.
    dir.Write("k.zov", HandContainer({}, {THandRecord{.Key = 0x9DFF},
                                          {.Key = 0x9DFF, .Address = 0x0200},
                                          {.Key = 0x1234, .Address = 0x0300},
                                          {.Key = 0x1234, .Address = 0x0400}}));
    const TRun check = Run("check " + Q("k.zov"));
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find(": ok, version 2.05 PL, 4 records"), std::string::npos) << check.out;
    const auto json = nlohmann::json::parse(Run("inspect --json " + Q("k.zov")).out);
    EXPECT_EQ(json["accepted"], true);
    EXPECT_EQ(json["records"][1]["key"], 0x9DFF);
}

TEST_F(ZovImgTest, InspectNamesEveryRecordTheLoaderRefuses) {
    // Two records with different faults: a wrong checksum at offset 60 and command 0x10 at offset
    // 68, 8 bytes further on. Both must be reported, so inspect may not stop at the first. Its
    // status stays 0, and the verdict is in the text and in accepted.
    dir.Write("r.zov", HandContainer({}, {THandRecord{.ChecksumDelta = 1},
                                          {.Key = 0x2222, .Address = 0x0200, .Command = 0x10}}));
    const TRun inspect = Run("inspect " + Q("r.zov"));
    EXPECT_EQ(inspect.status, 0);
    EXPECT_NE(inspect.out.find("refused:      " + RecordChecksumMessage(0, 60)), std::string::npos)
        << inspect.out;
    EXPECT_NE(inspect.out.find("refused:      " + RecordCommandMessage({1, 68, 0x2222}, 0x10)),
              std::string::npos)
        << inspect.out;
    const auto json = nlohmann::json::parse(Run("inspect --json " + Q("r.zov")).out);
    EXPECT_EQ(json["accepted"], false);
    EXPECT_EQ(json["records"][0]["problem"], RecordChecksumMessage(0, 60));
    EXPECT_EQ(json["records"][1]["problem"], RecordCommandMessage({1, 68, 0x2222}, 0x10));
}

TEST_F(ZovImgTest, FailedPackLeavesNoOutputFile) {
    dir.Write("in.hex", std::string(":0100000001FE\n"));  // no end record
    // A missing end record is an error for Intel HEX, while for S-records it brings only a
    // warning. After the failure there must be no x.zov that a later step could take for a
    // finished container.
    EXPECT_NE(Run("pack " + Q("in.hex") + " -o " + Q("x.zov") + " --version 100").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.zov")));
}

// Names beside the target that a user or an attacker may have made are never touched;
// a symbolic link as the target itself is followed, as users expect of -o.
TEST_F(ZovImgTest, OutputsLeavePlantedNamesAloneAndFollowALinkedTarget) {
    dir.Write("in.hex", std::string(kHex));
    dir.Write("victim", std::string("precious"));
    // The link leads to victim, so a program that wrote its output by way of the target's name
    // plus .part would follow it and destroy that content.
    std::filesystem::create_symlink(dir.Path("victim"), dir.Path("out.zov.part"));
    dir.Write("out.hex.part", std::string("the user's own file"));
    dir.Write("linked/real.hex", std::string("old"));
    std::filesystem::create_symlink(dir.Path("linked/real.hex"), dir.Path("link.hex"));

    ASSERT_EQ(Run("pack " + Q("in.hex") + " -o " + Q("out.zov") + " --version 100 --seed 1").status,
              0);
    ASSERT_EQ(Run("unpack " + Q("out.zov") + " -o " + Q("out.hex")).status, 0);
    ASSERT_EQ(Run("unpack " + Q("out.zov") + " -o " + Q("link.hex")).status, 0);

    EXPECT_EQ(Text(dir.Read("victim")), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("out.zov.part")));
    EXPECT_EQ(Text(dir.Read("out.hex.part")), "the user's own file");
    EXPECT_EQ(ReadIntelHex(Text(dir.Read("out.hex"))), ReadIntelHex(kHex));
    // The link must still be a link while the file behind it holds the new text, equal to the
    // other unpack of the same container. Putting a regular file in the link's place would fail
    // here.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.hex")));
    EXPECT_EQ(Text(dir.Read("linked/real.hex")), Text(dir.Read("out.hex")));
    // The exact set of names shows that no temporary file stays behind. stdout and stderr come
    // from Run, and the loop does not descend into linked, so real.hex is not listed.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"in.hex", "victim", "out.zov.part", "out.hex.part", "linked",
                                     "link.hex", "out.zov", "out.hex", "stdout", "stderr"}));
}

TEST_F(ZovImgTest, DashWritesTheOutputAloneToStandardOutput) {
    dir.Write("in.hex", std::string(kHex));
    // Seed and build time are given so that file and stream can be compared byte for byte; a
    // message mixed into standard output would make them differ.
    const std::string packed = " --version 100 --build-time 86400 --seed 7";
    ASSERT_EQ(Run("pack " + Q("in.hex") + " -o " + Q("file.zov") + packed).status, 0);
    const TRun toStdout = Run("pack " + Q("in.hex") + " -o -" + packed);
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, Text(dir.Read("file.zov")));

    const TRun unpack = Run("unpack " + Q("file.zov") + " -o -");
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(ReadIntelHex(unpack.out), ReadIntelHex(kHex));
}

// Bytes of a header text that would drive a terminal are shown escaped; JSON escapes
// them itself.
TEST_F(ZovImgTest, ControlCharactersOfTheHeaderAreShownEscaped) {
    // The literal is cut after \x1b because the 5 that follows is a hex digit and would join the
    // escape. The version has 10 bytes, the longest that pack takes, and the ESC [2J in it would
    // clear a terminal.
    dir.Write("esc.zov", HandContainer({.Version = "2\x1b"
                                                   "5 \x1b[2JPL"},
                                       {}));
    const TRun inspect = Run("inspect " + Q("esc.zov"));
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("version:      \"2\\x1b5 \\x1b[2JPL\""), std::string::npos)
        << inspect.out;
    // The shown form takes the first six bytes and puts a full stop after the first: 2, then ESC
    // and 5, the blank, then ESC and [. The rest, 2JPL, does not appear in it.
    EXPECT_NE(inspect.out.find("version text: \"2.\\x1b5 \\x1b[\""), std::string::npos);
    EXPECT_EQ(inspect.out.find('\x1b'), std::string::npos);

    const TRun check = Run("check " + Q("esc.zov"));
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("ok, version 2.\\x1b5 \\x1b["), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find('\x1b'), std::string::npos);

    const TRun json = Run("inspect --json " + Q("esc.zov"));
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"2\\u001b5 \\u001b[2JPL\""), std::string::npos) << json.out;
    // Parsing undoes the JSON escapes, so the version comes back with its ten bytes unchanged.
    EXPECT_EQ(nlohmann::json::parse(json.out)["version"],
              "2\x1b"
              "5 \x1b[2JPL");
}

TEST_F(ZovImgTest, JsonNamesAFileWhoseNameIsNotUtf8) {
    // The bytes 0xFF and 0xFE never occur in UTF-8, but a Linux file name may hold them. JSON text
    // has to be UTF-8, so each of the two is replaced by U+FFFD, which is EF BF BD.
    const std::string name = "bad\xff\xfe.zov";
    dir.Write(name, HandContainer({}, {THandRecord{}}));
    const TRun inspect = Run("inspect --json " + Q(name));
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    const auto json = nlohmann::json::parse(inspect.out);
    EXPECT_EQ(json["file"], dir.Path("bad\xEF\xBF\xBD\xEF\xBF\xBD.zov"));
    EXPECT_EQ(json["records"].size(), 1u);
}

// The whole document of half a million records cost about ten times the file; written
// record by record, the peak stays near what the records themselves take.
TEST_F(ZovImgTest, JsonOfTheLargestFileStaysWithinMemory) {
    constexpr std::size_t kRecords = 500000;  // 8 bytes each: 4 000 060 bytes
    // A container without records gives the 60 leading bytes. Cutting as many off a container with
    // one record leaves that record's 8 bytes, which the loop appends again and again; the total
    // stays below the 4194304-byte limit.
    TBytes container = HandContainer({}, {});
    const TBytes one = HandContainer({}, {THandRecord{}});
    const TBytes record(one.begin() + 60, one.end());
    ASSERT_EQ(record.size(), 8u);
    container.reserve(60 + kRecords * record.size());
    for (std::size_t i = 0; i < kRecords; ++i) {
        container.insert(container.end(), record.begin(), record.end());
    }
    dir.Write("large.zov", container);
    // An AddressSanitizer build keeps freed memory in a quarantine of up to 256 MiB, which
    // would count here; without it the peak is the program's own plus the shadow (110 MiB
    // against 81 MiB). It also runs about six times slower there.
    const TRun inspect = Run("inspect --json " + Q("large.zov") + " | tail -c 200", 120,
                             "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:quarantine_size_mb=0\"");
    // Run puts its redirections after the pipe, so the status and the captured streams are those
    // of tail, which keeps the last 200 bytes. Finding index 499999 there shows that zovimg wrote
    // through to the last record. The shell expands the caller's ASAN_OPTIONS ahead of the added
    // setting, so they stay in force.
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("\"index\":499999"), std::string::npos) << inspect.out;
    // RUSAGE_CHILDREN covers the children waited for and, through them, their own, so it reaches
    // zovimg behind the shell and timeout. ru_maxrss is the peak of the largest single process,
    // not a sum, and earlier runs in this test process count as well.
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    std::cout << "peak memory of zovimg inspect --json on a 4 000 060-byte file: "
              << children.ru_maxrss / 1024 << " MiB\n";
    EXPECT_LT(children.ru_maxrss, 160L * 1024);  // KiB
}

TEST_F(ZovImgTest, UsageErrorsExit2AsTheOtherTools) {
    // Faults of the command line itself: no command, an unknown one, one without its arguments,
    // and an unknown option. Status 2 keeps them apart from 1, which means bad input or a refused
    // container.
    for (const char* arguments : {"", "frobnicate", "pack", "inspect --bogus x"}) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << arguments << ": " << run.err;
    }
    const TRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status: 0 success; 1 bad input or a refused container; 2 "
                            "usage error."),
              std::string::npos)
        << help.out;
    // The help of inspect has to mention U+FFFD, the character its JSON uses for bytes of a file
    // name that are not UTF-8.
    const TRun inspectHelp = Run("inspect --help");
    EXPECT_NE(inspectHelp.out.find("U+FFFD"), std::string::npos) << inspectHelp.out;
}

TEST_F(ZovImgTest, HelpDocumentsEveryCommand) {
    const TRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    // A new command or option has to be added to these lists, or its missing help goes unnoticed.
    // The search accepts the word anywhere in the text, so it proves a mention, not a correct
    // description.
    for (const char* word : {"pack", "inspect", "unpack", "check"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const TRun pack = Run("pack --help");
    for (const char* word : {"--version", "--build-time", "--kind", "--seed", "--output"}) {
        EXPECT_NE(pack.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace zov
