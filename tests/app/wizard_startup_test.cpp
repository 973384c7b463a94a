/*
 * Builds a TWizardStartup from an argument list and an embedded two-record image, then checks
 * which image it took and whether a run may start. The constructor does all the work: it picks the
 * source, reads and judges the image, and reports through the message recorder, so each test only
 * reads results afterwards. Three endings are told apart: a run starts, the image is refused with
 * an exit code, or reading fails and the window stays without a run.
 */
#include "wizard/wizard_startup.h"

#include <gtest/gtest.h>

#include "app/run_outcome.h"
#include "support/handmade_container.h"
#include "support/recorded_messages.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

struct WizardStartupTest : ::testing::Test {
    test::TRecordedMessages messages;
    test::TTempDir dir;
    // Two records here against one in the files the tests write, so the record count tells which
    // image was loaded.
    TBytes embedded = test::HandContainer({}, {test::THandRecord{}, test::THandRecord{}});
};

TEST_F(WizardStartupTest, NoArgumentsRunTheEmbeddedImage) {
    const TWizardStartup startup(messages, embedded, {});
    EXPECT_TRUE(startup.RunStarts());
    EXPECT_EQ(startup.ExitCode(), std::nullopt);
    EXPECT_EQ(startup.Title(), "Program urządzenia ZOV-100  2.05 PL");
    EXPECT_EQ(startup.Image().Records.size(), 2u);
    EXPECT_EQ(startup.Image().VersionText, "2.05 PL");
    EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(WizardStartupTest, APEqualsFileIsLoadedInstead) {
    test::THandHeader header;
    // Position 4 is dropped from the shown text: "123xAB" gives "1", "23" and "AB", hence "1.23
    // AB" in the title.
    header.Version = "123xAB    ";
    const std::string path = dir.Write("a.zov", test::HandContainer(header, {{}}));
    // The lower-case key in second place checks that neither letter case nor an argument before it
    // hides the file.
    const TWizardStartup startup(messages, embedded, {"C=5", "p=" + path});
    EXPECT_TRUE(startup.RunStarts());
    EXPECT_EQ(startup.HeaderInfo().FilePath, path);
    EXPECT_EQ(startup.Image().Records.size(), 1u);
    EXPECT_EQ(startup.Title(), "Program urządzenia ZOV-100  1.23 AB");
}

// The embedded image stands in for a P= file that is not there, but never unseen: the
// message comes before any run can start.
TEST_F(WizardStartupTest, APEqualsNamingNoFileSaysTheEmbeddedImageWillBeProgrammed) {
    const std::string missing = dir.Path("firmware-2.10.zov");
    const TWizardStartup startup(messages, embedded, {"P=" + missing});
    EXPECT_TRUE(startup.RunStarts());
    EXPECT_EQ(startup.HeaderInfo().Source, TImageSource::srcMemory);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0], "Nie znaleziono pliku z programem urządzenia:\n" + missing +
                                     "\nUrządzenie zostanie zaprogramowane programem "
                                     "wbudowanym (wersja 2.05 PL).");
}

// Only the embedded image stands in unasked: a file named by an earlier P= is used, as
// before, and a bare P= names nothing.
TEST_F(WizardStartupTest, NoWordWhereNoFileWasMissedOrAFileIsUsed) {
    const std::string path = dir.Write("a.zov", test::HandContainer({}, {{}}));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"P=" + path, "P=" + dir.Path("missing.zov")},
          std::vector<std::string>{"P="}, std::vector<std::string>{"P", "C=0"}}) {
        // The recorder is shared by all three rounds, so it is emptied to tie a message to the
        // arguments that caused it.
        messages.Shown.clear();
        const TWizardStartup startup(messages, embedded, arguments);
        EXPECT_TRUE(startup.RunStarts());
        EXPECT_TRUE(messages.Shown.empty()) << arguments[0];
    }
}

TEST_F(WizardStartupTest, ARefusedImageEndsTheProgramWithTheImageRefusedCode) {
    test::THandHeader kind;
    // Only "00" is accepted as a kind code, so a blank in the second place is enough for a
    // refusal.
    kind.KindCode = "0 ";
    test::THandHeader checksum;
    checksum.ChecksumDelta = 1;
    for (const auto& header : {kind, checksum}) {
        const std::string path = dir.Write("r.zov", test::HandContainer(header, {{}}));
        const TWizardStartup startup(messages, embedded, {"P=" + path});
        EXPECT_FALSE(startup.RunStarts());
        EXPECT_EQ(startup.ExitCode(), kExitImageRefused);
    }
}

#ifdef __linux__
TEST_F(WizardStartupTest, AnUnreadableFileIsShownAndTheWindowStaysWithoutARun) {
    // A regular file whose reading fails, even for root: the unmapped page at address 0.
    const TWizardStartup startup(messages, embedded, {"P=/proc/self/mem"});
    EXPECT_EQ(startup.Verdict(), TStartupVerdict::ReadError);
    EXPECT_FALSE(startup.RunStarts());
    // RunStarts() is false for a refused image too; the missing exit code is what keeps the window
    // open here.
    EXPECT_EQ(startup.ExitCode(), std::nullopt);
    EXPECT_EQ(messages.Shown.size(), 1u);
    EXPECT_TRUE(startup.Title().empty());
}
#endif

}  // namespace
}  // namespace zov
