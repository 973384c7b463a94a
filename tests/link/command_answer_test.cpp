#include "link/command_answer.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace zov {
namespace {

TEST(CommandAnswer, FrameIsTheKeyInClearThenTheAnswerContinuingThePayloadsState) {
    // Erasing bank 2 with the key 0xF7FF: the loader answers 02 03 scrambled to FF 6D
    // (worked out from the definition with K = 0x4D, apart from the program).
    const std::uint8_t payload[] = {0x02};
    const std::uint8_t answer[] = {0x02, 0x03};
    EXPECT_EQ(CommandAnswerFrame(0xF7FF, payload, answer),
              (TBytes{0xEE, 0xEE, 0x00, 0xF7, 0xFF, 0xFF, 0x6D}));
}

TEST(CommandAnswer, HeaderIsTheTwoScrambledSyncsAZeroAndTheKeyHighByteFirst) {
    EXPECT_EQ(ScrambledHeader(0x1234), (std::array<std::uint8_t, 5>{0xEE, 0xEE, 0x00, 0x12, 0x34}));
    EXPECT_EQ(ScrambledHeader(0xF700), (std::array<std::uint8_t, 5>{0xEE, 0xEE, 0x00, 0xF7, 0x00}));
}

TEST(CommandAnswer, AnswerContinuesTheStateItIsGivenAndLeavesItAfterItsLastByte) {
    // The same erase as above: the state after the payload 02 scrambled from 0xF7FF.
    std::uint16_t state = 0xF7FF;
    ScrambleByte(0x02, state);
    std::uint16_t halves = state;
    const std::uint8_t answer[] = {0x02, 0x03};
    EXPECT_EQ(ScrambledAnswer(answer, state), (TBytes{0xFF, 0x6D}));
    // Scrambled in two steps, the second continuing where the first left the state.
    const std::uint8_t first[] = {0x02};
    const std::uint8_t second[] = {0x03};
    EXPECT_EQ(ScrambledAnswer(first, halves), (TBytes{0xFF}));
    EXPECT_EQ(ScrambledAnswer(second, halves), (TBytes{0x6D}));
    EXPECT_EQ(halves, state);
    EXPECT_TRUE(ScrambledAnswer({}, state).empty());
}

struct TUnreadableCase {
    const char* name;
    TBytes payload;
    TBytes answer;
    std::set<std::uint16_t> unreadable;
};

class CommandAnswerKeys : public ::testing::TestWithParam<TUnreadableCase> {};

// The keys below 0xFFFF whose answer frame holds FF FF, listed by a short script that
// scrambles each command's answer from the definition (K = 0x4D).
TEST_P(CommandAnswerKeys, UnreadableExactlyWhereTheAnswerHoldsThePlainSync) {
    const TUnreadableCase& c = GetParam();
    for (std::uint32_t key = 0; key < 0xFFFF; ++key) {
        const auto k = static_cast<std::uint16_t>(key);
        ASSERT_EQ(CommandAnswerReadable(k, c.payload, c.answer), c.unreadable.count(k) == 0)
            << "key " << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandAnswerKeys,
    ::testing::Values(TUnreadableCase{"erase1", {0x01}, {0x01, 0x03}, {0x139D, 0x52DC, 0x75FF}},
                      TUnreadableCase{"erase2", {0x02}, {0x02, 0x03}, {0x931B, 0xD35B, 0xF7FF}},
                      TUnreadableCase{"start", {0x12}, {0x12}, {0x8FFF}},
                      TUnreadableCase{"end", {0x45, 0x4E}, {0x45, 0x4E}, {0xBE78, 0xDEB8}},
                      TUnreadableCase{"probe", {0x5A, 0xC3, 0x96}, {0x96, 0xC3, 0x5A}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov
