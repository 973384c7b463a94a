// The image compiled into the programmer: what start-up loads when no file is named.
#include "resources/default_image.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/version_text.h"
#include "image/container_inspect.h"
#include "image/firmware.h"
#include "image/intel_hex.h"
#include "support/demo_image.h"
#include "support/file_text.h"

namespace zov {
namespace {

// Loading the built-in image should show no message, so one that does appear is reported with its
// text as the failure.
class TFailOnMessage : public TImageMessages {
  public:
    void ShowMessage(const std::string& Text) override { ADD_FAILURE() << Text; }
};

TEST(DefaultImage, LoadsAsTheEmbeddedImage) {
    TFailOnMessage messages;
    TFirmWare firmware(messages, DefaultImage());
    // The empty name selects the embedded bytes. ASSERT ends the test here, since the header
    // checks below need a loaded image.
    ASSERT_TRUE(firmware.LoadImage(""));
    const THeaderInfo header = firmware.GetHeaderInfo();
    EXPECT_EQ(header.Source, TImageSource::srcMemory);
    EXPECT_EQ(header.Version, "205 PL");
    EXPECT_TRUE(KindCodeAccepted(header.KindCode));
    EXPECT_EQ(ImageVersionText(header.Version), "2.05 PL");
    EXPECT_EQ(ImageVersionNumberOf(header.Version), 205);
    EXPECT_FALSE(firmware.RecordList().empty());
}

TEST(DefaultImage, CarriesTheDemoFirmwareAndIsTheFileThatWasBuilt) {
    const THexImage demo = test::DemoImageData();
    EXPECT_EQ(demo.size(), 3u);  // separate address runs
    EXPECT_EQ(UnpackContainer(DefaultImage()), demo);

    std::ifstream packed(DEFAULT_IMAGE_PATH, std::ios::binary);
    const TBytes file((std::istreambuf_iterator<char>(packed)), std::istreambuf_iterator<char>());
    const auto image = DefaultImage();
    EXPECT_EQ(file, TBytes(image.begin(), image.end()));
}

}  // namespace
}  // namespace zov
