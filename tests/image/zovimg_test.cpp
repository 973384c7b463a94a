// zovimg as a user runs it: the built binary, its output and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "handmade_container.h"
#include "image/container_format.h"
#include "image/firmware.h"
#include "image/intel_hex.h"
#include "temp_dir.h"

namespace zov {
namespace {

using test::HandContainer;
using test::THandRecord;

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Text(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class ZovImgTest : public ::testing::Test {
  protected:
    TRun Run(const std::string& arguments) {
        const std::string command = std::string("'") + ZOVIMG_PATH + "' " + arguments + " >'" +
                                    dir.Path("stdout") + "' 2>'" + dir.Path("stderr") + "'";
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

const char* const kHex =
    ":10010000000102030405060708090A0B0C0D0E0F77\n"
    ":0401100010111213A5\n"
    ":02800000AABB19\n"
    ":00000001FF\n";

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
    EXPECT_EQ(json["records"][1]["offset"], 60 + 2 + 20 + 5);
    EXPECT_EQ(json["records"][1]["address"], 0x8000);
    EXPECT_EQ(json["records"][1]["length"], 2);
    const TBytes container = dir.Read("out.zov");
    EXPECT_EQ(json["records"][0]["key"], container[60] | container[61] << 8);

    const TRun text = Run("inspect " + Q("out.zov"));
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("86400 (1970-01-02)"), std::string::npos) << text.out;

    const TRun unpack = Run("unpack " + Q("out.zov") + " -o " + Q("back.hex"));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(ReadIntelHex(Text(dir.Read("back.hex"))), ReadIntelHex(kHex));

    // The same seed gives the same file.
    ASSERT_EQ(Run("pack " + Q("in.hex") + " -o " + Q("again.zov") +
                  " --version '205 PL' --build-time 86400 --seed 1")
                  .status,
              0);
    EXPECT_EQ(dir.Read("again.zov"), container);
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
    ASSERT_EQ(json["records"].size(), 3u);
    EXPECT_EQ(json["records"][1]["checksum_ok"], false);
    EXPECT_EQ(json["records"][2]["offset"], 76);
    EXPECT_TRUE(json["records"][2]["address"].is_null());

    EXPECT_EQ(Run("inspect " + Q("bad.zov")).status, 0);
    dir.Write("garbage.zov", TBytes{0xFF, 0x81, 0x98, 0x00, 0x7F});
    const TRun garbage = Run("inspect --json " + Q("garbage.zov"));
    EXPECT_EQ(garbage.status, 0) << garbage.err;
    EXPECT_NO_THROW(nlohmann::json::parse(garbage.out));
}

struct BadInput {
    const char* name;
    std::function<void(const test::TTempDir&)> prepare;
    std::string command;  // {} stands for the scratch folder
    std::string message;  // part of the one line on standard error
};

class ZovImgRefuses : public ZovImgTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(ZovImgRefuses, WithOneMessageAndANonZeroStatus) {
    GetParam().prepare(dir);
    std::string command = GetParam().command;
    for (std::size_t at; (at = command.find("{}")) != std::string::npos;) {
        command.replace(at, 2, dir.Path(""));
    }
    const TRun run = Run(command);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

const auto kNothing = [](const test::TTempDir&) {};
const auto kGoodHex = [](const test::TTempDir& d) { d.Write("in.hex", std::string(kHex)); };

INSTANTIATE_TEST_SUITE_P(
    Cases, ZovImgRefuses,
    ::testing::Values(
        BadInput{"CheckMissingFile", kNothing, "check {}none.zov", "none.zov: no such file"},
        BadInput{"InspectMissingFile", kNothing, "inspect {}none.zov", "no such file"},
        BadInput{"UnpackMissingFile", kNothing, "unpack {}none.zov -o {}x.hex", "no such file"},
        BadInput{"PackMissingFile", kNothing, "pack {}none.hex -o {}x.zov --version 1",
                 "no such file"},
        BadInput{"CheckDirectory", kNothing, "check {}", "directory"},
        BadInput{"CheckBadHeader",
                 [](const test::TTempDir& d) {
                     d.Write("h.zov", HandContainer({.ChecksumDelta = 1}, {}));
                 },
                 "check {}h.zov", "Wskazany plik nie jest prawidłowym plikiem"},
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
                 "check {}s.zov", "s.zov: "},
        BadInput{"UnpackBadRecord",
                 [](const test::TTempDir& d) {
                     d.Write("c.zov", HandContainer({}, {THandRecord{.ChecksumDelta = 1}}));
                 },
                 "unpack {}c.zov -o {}x.hex", RecordChecksumMessage(0, 60)},
        BadInput{"PackMalformedHex",
                 [](const test::TTempDir& d) {
                     d.Write("in.hex", std::string(":0100000001FE\n:01000000G1FE\n:00000001FF\n"));
                 },
                 "pack {}in.hex -o {}x.zov --version 1", "line 2: bad hex digit"},
        BadInput{"PackVersionTooLong", kGoodHex, "pack {}in.hex -o {}x.zov --version 12345678901",
                 "longer than 10 bytes"},
        BadInput{"PackKindTooLong", kGoodHex, "pack {}in.hex -o {}x.zov --version 1 --kind 000",
                 "kind code"},
        BadInput{"PackBuildTimeNotNumber", kGoodHex,
                 "pack {}in.hex -o {}x.zov --version 1 --build-time soon", "build-time"},
        BadInput{"PackNoVersion", kGoodHex, "pack {}in.hex -o {}x.zov", "--version"},
        BadInput{"PackUnwritableOutput", kGoodHex,
                 "pack {}in.hex -o {}no/such/folder/x.zov --version 1", "cannot write"},
        BadInput{"NoCommand", kNothing, "", "subcommand"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ZovImgTest, FailedPackLeavesNoOutputFile) {
    dir.Write("in.hex", std::string(":0100000001FE\n"));  // no end record
    EXPECT_NE(Run("pack " + Q("in.hex") + " -o " + Q("x.zov") + " --version 1").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.zov")));
}

TEST_F(ZovImgTest, HelpDocumentsEveryCommand) {
    const TRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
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
