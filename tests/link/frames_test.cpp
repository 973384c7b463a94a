#include "link/frames.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zov {
namespace {

TWorkBuffer BufferOf(std::initializer_list<std::uint8_t> bytes) {
    TWorkBuffer buffer{};
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return buffer;
}

TEST(Checksum8, SumsAllButTheLastByte) {
    const std::uint8_t version[] = {0xFF, 0xFF, 0x00, 0x80, 0x99};
    EXPECT_EQ(Checksum8(version, 5), 0x7E);
    const std::uint8_t entry[] = {0xFF, 0xFF, 0x02, 0x0E, 0x00};
    EXPECT_EQ(Checksum8(entry, 5), 0x0E);
    EXPECT_EQ(Checksum8(kVersionRequest.data(), 5), kVersionRequest[4]);
    EXPECT_EQ(Checksum8(kLoaderEntryRequest.data(), 5), kLoaderEntryRequest[4]);
    const std::uint8_t one[] = {0x42, 0x00};
    EXPECT_EQ(Checksum8(one, 2), 0x42);
}

struct FindCase {
    std::vector<std::uint8_t> pattern;
    std::vector<std::uint8_t> buffer;
    std::int32_t expected;
};

class FindPatternTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindPatternTest, FindsAsDocumented) {
    const auto& c = GetParam();
    EXPECT_EQ(FindPattern(c.pattern.data(), static_cast<std::int32_t>(c.pattern.size()),
                          c.buffer.data(), static_cast<std::int32_t>(c.buffer.size())),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindPatternTest,
    ::testing::Values(FindCase{{0xFF, 0xFF}, {0x12, 0xFF, 0x34, 0xFF, 0xFF}, 3},
                      FindCase{{0xEE, 0xEE}, {0xEE, 0xEE, 0xEE}, 0},
                      FindCase{{0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, 0},
                      // No backtracking into a broken partial match.
                      FindCase{{0x01, 0x01, 0x02}, {0x01, 0x01, 0x01, 0x02}, -1},
                      FindCase{{0x01, 0x02}, {0x01, 0x01, 0x02}, 1},
                      FindCase{{0x05}, {0x01, 0x05}, 1},
                      FindCase{{0x01, 0x02, 0x03}, {0x01, 0x02}, -1},  // longer than buffer
                      FindCase{{}, {0x01}, -1},                        // empty pattern
                      FindCase{{0x01}, {}, -1},                        // empty buffer
                      FindCase{{0x07, 0x08}, {0x01, 0x02, 0x03}, -1}));

TEST(ScrambleBuffer, NegativeLastIndexWritesNothing) {
    TWorkBuffer source = BufferOf({1, 2, 3});
    TWorkBuffer dest{};
    dest.fill(0xAA);
    std::int32_t count = 99;
    EXPECT_EQ(ScrambleBuffer(source, 0, -1, 0x1234, dest, count), 0x1234);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dest[0], 0xAA);
}

TEST(ScrambleBuffer, LastIndexBelowStartCopiesAndKeepsKey) {
    TWorkBuffer source = BufferOf({1, 2, 3, 4});
    TWorkBuffer dest{};
    std::int32_t count = 0;
    EXPECT_EQ(ScrambleBuffer(source, 5, 3, 0xBEEF, dest, count), 0xBEEF);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + 4, source.begin()));
}

TEST(ScrambleBuffer, KnownAnswerFromKeyZero) {
    // By hand: c = 0x00 + 0x4D - 0x00 = 0x4D; S = 0x004D -> rol 0x009A -> not 0xFF65
    // -> swap 0x65FF. Next: c = 0x00 + 0x4D - 0x65 = 0xE8; S = 0x65FF + 0xE8 = 0x66E7
    // -> rol 0xCDCE -> not 0x3231 -> swap 0x3132.
    TWorkBuffer source{};
    TWorkBuffer dest{};
    std::int32_t count = 0;
    EXPECT_EQ(ScrambleBuffer(source, 0, 0, 0x0000, dest, count), 0x65FF);
    EXPECT_EQ(dest[0], 0x4D);
    EXPECT_EQ(ScrambleBuffer(source, 0, 1, 0x0000, dest, count), 0x3132);
    EXPECT_EQ(dest[1], 0xE8);
    EXPECT_EQ(count, 2);
}

TEST(ScrambleBuffer, InPlaceEqualsSeparateBuffers) {
    TWorkBuffer source{};
    std::iota(source.begin(), source.begin() + 300, 0);
    TWorkBuffer separate{};
    std::int32_t count1 = 0;
    const auto state1 = ScrambleBuffer(source, 5, 299, 0xA55A, separate, count1);
    TWorkBuffer inPlace = source;
    std::int32_t count2 = 0;
    const auto state2 = ScrambleBuffer(inPlace, 5, 299, 0xA55A, inPlace, count2);
    EXPECT_EQ(state1, state2);
    EXPECT_EQ(count1, count2);
    EXPECT_EQ(separate, inPlace);
    EXPECT_TRUE(std::equal(separate.begin(), separate.begin() + 5, source.begin()));
}

TEST(ScrambleBuffer, CallsChainThroughTheReturnedState) {
    TWorkBuffer both = BufferOf({0x31, 0x32});
    TWorkBuffer out{};
    std::int32_t count = 0;
    const auto whole = ScrambleBuffer(both, 0, 1, 0x0F0F, out, count);

    TWorkBuffer first = BufferOf({0x31});
    TWorkBuffer second = BufferOf({0x32});
    TWorkBuffer out1{};
    TWorkBuffer out2{};
    const auto mid = ScrambleBuffer(first, 0, 0, 0x0F0F, out1, count);
    const auto chained = ScrambleBuffer(second, 0, 0, mid, out2, count);
    EXPECT_EQ(whole, chained);
    EXPECT_EQ(out[0], out1[0]);
    EXPECT_EQ(out[1], out2[0]);
}

TEST(DescrambleText, RestoresWhatScrambleBufferMade) {
    for (std::uint16_t key : {0x0000, 0x1234, 0xFFFF, 0x8001}) {
        TWorkBuffer plain{};
        for (int i = 0; i < 64; ++i) {
            plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        TWorkBuffer scrambled{};
        std::int32_t count = 0;
        ScrambleBuffer(plain, 0, 63, key, scrambled, count);
        const TBytes text(scrambled.begin(), scrambled.begin() + 64);
        const TBytes restored = DescrambleText(text, 1, key);
        EXPECT_EQ(restored, TBytes(plain.begin(), plain.begin() + 64)) << "key " << key;
    }
}

TEST(DescrambleText, EmptyTextGivesEmptyText) {
    EXPECT_TRUE(DescrambleText({}, 1, 0x1234).empty());
}

TEST(DescrambleText, StartPositionKeepsEarlierBytes) {
    const TBytes text = {0x10, 0x20, 0x4D, 0xE8};
    const TBytes result = DescrambleText(text, 3, 0x0000);
    // The two bytes from position 3 are the known answer of scrambling 00 00 from key 0.
    EXPECT_EQ(result, (TBytes{0x10, 0x20, 0x00, 0x00}));
}

}  // namespace
}  // namespace zov
