/*
 * Checks what loading the start-up image reports for a good file, the embedded image, two kinds of
 * refusal and a file that cannot be read. Most tests write a hand-built container to a temporary
 * directory, load it through the fixture's firmware object and compare the verdict with the texts.
 * Messages shown during loading are recorded, so a test can also tell a refusal with a message
 * from one without.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "support/handmade_container.h"
#include "support/recorded_messages.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

// Members are initialised in the order of declaration, and firmware is constructed from messages
// and embedded, so it must stay below both.
struct StartupImageTest : ::testing::Test {
    test::TRecordedMessages messages;
    test::TTempDir dir;
    TBytes embedded = test::HandContainer({}, {test::THandRecord{}});
    TFirmWare firmware{messages, embedded};
};

TEST_F(StartupImageTest, AcceptedImageGivesVersionTextAndTitle) {
    test::THandHeader header;
    // The text becomes 1.23 AB: a point follows the first digit, the x gives way to a space and
    // the trailing blanks are dropped. The title carries the same text after two spaces.
    header.Version = "123xAB    ";
    const std::string path = dir.Write("a.zov", test::HandContainer(header, {{}}));
    const TStartupImage image = LoadStartupImage(firmware, path);
    EXPECT_EQ(image.Verdict, TStartupVerdict::Accepted);
    EXPECT_EQ(image.Header.FilePath, path);
    EXPECT_EQ(image.VersionText, "1.23 AB");
    EXPECT_EQ(image.Title, "Program urządzenia ZOV-100  1.23 AB");
}

// No path is given, so the container passed to the fixture's firmware is used, and Source tells it
// from a file.
TEST_F(StartupImageTest, EmptyPathLoadsTheEmbeddedImage) {
    const TStartupImage image = LoadStartupImage(firmware, "");
    EXPECT_EQ(image.Verdict, TStartupVerdict::Accepted);
    EXPECT_EQ(image.Header.Source, TImageSource::srcMemory);
    EXPECT_EQ(image.VersionText, "2.05 PL");
}

// The version text is filled in although the image is refused, so callers must go by the verdict
// and not by whether texts are present. No message is recorded for this refusal.
TEST_F(StartupImageTest, KindCodeOtherThan00IsRefusedAfterTheTexts) {
    test::THandHeader header;
    header.KindCode = "0 ";
    const std::string path = dir.Write("k.zov", test::HandContainer(header, {{}}));
    const TStartupImage image = LoadStartupImage(firmware, path);
    EXPECT_EQ(image.Verdict, TStartupVerdict::KindRefused);
    EXPECT_EQ(image.VersionText, "2.05 PL");
    EXPECT_TRUE(messages.Shown.empty());
}

// The delta is the only change from the default header. Unlike a refused kind, this stops before
// the title is made, and exactly one message is shown.
TEST_F(StartupImageTest, BadHeaderChecksumIsRefusedWithTheLoadersMessage) {
    test::THandHeader header;
    header.ChecksumDelta = 1;
    const std::string path = dir.Write("h.zov", test::HandContainer(header, {{}}));
    const TStartupImage image = LoadStartupImage(firmware, path);
    EXPECT_EQ(image.Verdict, TStartupVerdict::LoadRefused);
    EXPECT_EQ(messages.Shown, std::vector<std::string>{kBadImageMessage});
    EXPECT_TRUE(image.Title.empty());
}

TEST_F(StartupImageTest, UnreadableFileIsAReadErrorWithItsReason) {
    // A regular file whose reading fails, even for root: the unmapped page at address 0.
    const TStartupImage image = LoadStartupImage(firmware, "/proc/self/mem");
    // A failed read has its own verdict, apart from a refused image. Its reason is only required
    // to be non-empty, so the test does not depend on the wording.
    EXPECT_EQ(image.Verdict, TStartupVerdict::ReadError);
    EXPECT_FALSE(image.ErrorText.empty());
    EXPECT_TRUE(image.Title.empty());
}

}  // namespace
}  // namespace zov
