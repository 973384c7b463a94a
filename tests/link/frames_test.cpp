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

struct ChecksumCase {
    std::vector<std::uint8_t> frame;
    std::int32_t n;
    std::uint8_t expected;
};

class Checksum8Test : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(Checksum8Test, SumsTheFirstNMinusOneBytes) {
    const auto& c = GetParam();
    EXPECT_EQ(Checksum8(c.frame.data(), c.n), c.expected);
}

// Sums worked by hand: a plain sum modulo 256, no seed, no complement, sync included.
INSTANTIATE_TEST_SUITE_P(
    Cases, Checksum8Test,
    ::testing::Values(
        ChecksumCase{{0xFF, 0xFF, 0x00, 0x80, 0x99}, 5, 0x7E},
        ChecksumCase{{0xFF, 0xFF, 0x02, 0x0E, 0x00}, 5, 0x0E},
        // N counts the checksum byte: only the first byte enters.
        ChecksumCase{{0x42, 0x00}, 2, 0x42},
        // 0x80 + 0x80 + 0x01 wraps to 0x01; the fourth byte is not summed.
        ChecksumCase{{0x80, 0x80, 0x01, 0xFF}, 4, 0x01},
        // Bytes past N are never read into the sum.
        ChecksumCase{{0x10, 0x20, 0x30, 0x40, 0x50}, 3, 0x30},
        // A version reply 2.05: 0xFF + 0xFF + 0x01 + 0x06 + 0x80 + 0x02 + 0x05 = 0x28C.
        ChecksumCase{{0xFF, 0xFF, 0x01, 0x06, 0x80, 0x00, 0x02, 0x00, 0x05, 0x00}, 10, 0x8C}));

TEST(Checksum8, PlainRequestsCarryTheirOwnChecksum) {
    EXPECT_EQ(Checksum8(kVersionRequest.data(), 5), kVersionRequest[4]);
    EXPECT_EQ(Checksum8(kLoaderEntryRequest.data(), 5), kLoaderEntryRequest[4]);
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
                      FindCase{{0x07, 0x08}, {0x01, 0x02, 0x03}, -1},
                      // The byte that breaks a match starts the next one: AA AA AA BB finds
                      // AA BB at 2.
                      FindCase{{0xAA, 0xBB}, {0xAA, 0xAA, 0xAA, 0xBB}, 2},
                      // 01 02 01 03 in 01 02 01 02 01 03: the match at 0 breaks on the 02 at
                      // 3, which is no first byte; 01 at 4 then breaks on 03. The occurrence at
                      // 2 lay inside the broken match and is missed.
                      FindCase{{0x01, 0x02, 0x01, 0x03}, {0x01, 0x02, 0x01, 0x02, 0x01, 0x03}, -1},
                      // The same pattern right after the broken match is found.
                      FindCase{
                          {0x01, 0x02, 0x01, 0x03}, {0x01, 0x02, 0x01, 0x01, 0x02, 0x01, 0x03}, 3},
                      // A match ending on the buffer's last byte counts.
                      FindCase{{0xEE, 0xEE}, {0x00, 0x00, 0xEE, 0xEE}, 2}));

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

// Known answers from the definition (K = 0x4D), worked by a separate script:
//   S' = swap(not(rol1((S + c) mod 2^16))), c = p + K - (S >> 8).
// By hand for key 0x8000 and p = 0x41: c = 0x41 + 0x4D - 0x80 = 0x0E; S + c = 0x800E,
// rol 0x001D (a plain shift would give 0x001C), not 0xFFE2, swap 0xE2FF. For key 0xFFF0 and
// p = 0x00: c = 0x4E; 0xFFF0 + 0x4E = 0x1003E carries out to 0x003E, rol 0x007C, not 0xFF83,
// swap 0x83FF. Every row has a key with bit 15 set; the 0xFFF0 and 0xFFFF rows carry in the
// addition, the others keep bit 15 set through it (where rotate and shift differ).
struct ScrambleCase {
    std::uint16_t key;
    std::int32_t start;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> scrambled;
    std::uint16_t state;
};

const ScrambleCase kScrambleCases[] = {
    {0xFFF0, 0, {0x00}, {0x4E}, 0x83FF},
    {0x8000, 0, {0x41, 0x42, 0x43}, {0x0E, 0xAD, 0xEA}, 0xBAB1},
    {0xC3A5, 0, {0xFF, 0x00, 0x80, 0x7F}, {0x89, 0xAB, 0x13, 0x66}, 0x1F32},
    // A record acknowledgement "O" 1 from key 0x9DFF: its first byte is 0xFF.
    {0x9DFF, 0, {0x4F, 0x01}, {0xFF, 0x4C}, 0xE3F9},
    // A frame: sync, 0x00 and the key stay in clear, the payload is scrambled from offset 5.
    {0xFFFF,
     5,
     {0xEE, 0xEE, 0x00, 0xFF, 0xFF, 0x57, 0x12, 0x34, 0x02, 0xAA, 0xBB, 0x00},
     {0xEE, 0xEE, 0x00, 0xFF, 0xFF, 0xA5, 0xA8, 0xCF, 0x0B, 0x40, 0x76, 0x5B},
     0x9619},
};

class ScrambleKnownAnswer : public ::testing::TestWithParam<ScrambleCase> {};

TEST_P(ScrambleKnownAnswer, ScrambleBufferGivesTheBytesAndState) {
    const auto& c = GetParam();
    TWorkBuffer source{};
    std::copy(c.source.begin(), c.source.end(), source.begin());
    TWorkBuffer dest{};
    std::int32_t count = 0;
    const auto last = static_cast<std::int32_t>(c.source.size()) - 1;
    EXPECT_EQ(ScrambleBuffer(source, c.start, last, c.key, dest, count), c.state);
    EXPECT_EQ(count, last + 1);
    EXPECT_EQ(TBytes(dest.begin(), dest.begin() + last + 1), c.scrambled);
}

TEST_P(ScrambleKnownAnswer, DescrambleTextGivesThePlainBytesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(DescrambleText(c.scrambled, c.start + 1, c.key), c.source);
}

INSTANTIATE_TEST_SUITE_P(Vectors, ScrambleKnownAnswer, ::testing::ValuesIn(kScrambleCases));

// Descrambling on its own, from the same script: p = c - K + (S >> 8), S fed by c.
// By hand for key 0xE001: 0x00 - 0x4D + 0xE0 = 0x93; S = swap(not(rol1(0xE001))) = 0xFC3F;
// then 0xFF - 0x4D + 0xFC = 0xAE.
struct DescrambleCase {
    std::uint16_t key;
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> plain;
};

class DescrambleKnownAnswer : public ::testing::TestWithParam<DescrambleCase> {};

TEST_P(DescrambleKnownAnswer, FromPositionOne) {
    const auto& c = GetParam();
    EXPECT_EQ(DescrambleText(c.text, 1, c.key), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, DescrambleKnownAnswer,
    ::testing::Values(DescrambleCase{0xFFF0, {0x4E}, {0x00}},
                      DescrambleCase{0x8000, {0x12, 0x34, 0x56}, {0x45, 0xC1, 0xA1}},
                      DescrambleCase{0xE001, {0x00, 0xFF, 0x10}, {0x93, 0xAE, 0x45}}));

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
