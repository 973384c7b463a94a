// Known answers: the published examples of the SHA-256 definition (empty, "abc", the
// 448-bit message, a million 'a'), and lengths around the padding's block edges worked
// by Python's hashlib.
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace zov {
namespace {

struct TKnownDigest {
    std::string Message;
    const char* Hex;
};

TEST(Sha256, KnownAnswers) {
    const TKnownDigest cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 bytes: the length still fits the block; 56: it needs a second one.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sha256Hex(c.Message), c.Hex) << c.Message.size() << " bytes";
    }
}

TEST(Sha256, BytesAboveSevenBitsCount) {
    // printf '\xff\x00\x80' | sha256sum
    EXPECT_EQ(Sha256Hex(std::string("\xff\x00\x80", 3)),
              "ef192b7af54e943f206ab27075ec1805384c972c9959fc5820f1fa7d5268fcef");
}

}  // namespace
}  // namespace zov
