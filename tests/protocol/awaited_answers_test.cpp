#include "protocol/awaited_answers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zov {
namespace {

using TBuffer = std::vector<std::uint8_t>;

// An answer frame as it comes on the line: EE EE 00, the key high byte first, then the
// answer's scrambled bytes (given here as they are: the class compares, it does not
// scramble).
TBuffer AnswerFrame(std::uint16_t Key, const TBuffer& Scrambled) {
    TBuffer frame = Scrambled;
    const TBuffer header = {0xEE, 0xEE, 0x00, static_cast<std::uint8_t>(Key >> 8),
                            static_cast<std::uint8_t>(Key & 0xFF)};
    frame.insert(frame.begin(), header.begin(), header.end());
    return frame;
}

std::optional<TReplyKind> Take(TAwaitedAnswers& Awaited, const TBuffer& Buffer) {
    return Awaited.Take(Buffer.data(), 0, static_cast<std::int32_t>(Buffer.size()));
}

TEST(AwaitedAnswers, AnAnswerActsOnceAndIsConsumedAfterwards) {
    TAwaitedAnswers awaited;
    awaited.Await(0x1234, TBuffer{0xA1, 0xB2}, TReplyKind::Erase1);
    EXPECT_EQ(Take(awaited, AnswerFrame(0x1234, {0xA1, 0xB2})), TReplyKind::Erase1);
    EXPECT_EQ(Take(awaited, AnswerFrame(0x1234, {0xA1, 0xB2})), TReplyKind::None);
}

TEST(AwaitedAnswers, AFrameOfAnotherKeyOrOtherBytesOrCutShortIsNone) {
    TAwaitedAnswers awaited;
    awaited.Await(0x1234, TBuffer{0xA1, 0xB2}, TReplyKind::Erase1);
    EXPECT_EQ(Take(awaited, AnswerFrame(0x1235, {0xA1, 0xB2})), std::nullopt);
    EXPECT_EQ(Take(awaited, AnswerFrame(0x1234, {0xA1, 0xB3})), std::nullopt);
    EXPECT_EQ(Take(awaited, AnswerFrame(0x1234, {0xA1})), std::nullopt);
    TBuffer notZero = AnswerFrame(0x1234, {0xA1, 0xB2});
    notZero[2] = 0x01;
    EXPECT_EQ(Take(awaited, notZero), std::nullopt);
    // Still awaited: none of those took it.
    EXPECT_EQ(Take(awaited, AnswerFrame(0x1234, {0xA1, 0xB2})), TReplyKind::Erase1);
}

TEST(AwaitedAnswers, TheAnswerIsFoundBehindAFrameThatIsNotIt) {
    TAwaitedAnswers awaited;
    awaited.Await(0x0102, TBuffer{0x55}, TReplyKind::WriteStart);
    const TBuffer buffer = {0xEE, 0xEE, 0x00, 0x77, 0x77, 0x99,   // another key's answer
                            0xEE, 0xEE, 0x00, 0x01, 0x02, 0x55};  // the one awaited
    EXPECT_EQ(Take(awaited, buffer), TReplyKind::WriteStart);
}

TEST(AwaitedAnswers, ARepeatAddsItsKeyAndAnotherCommandStartsAfresh) {
    TAwaitedAnswers awaited;
    awaited.Await(0x0001, TBuffer{0x10, 0x20}, TReplyKind::Record, 4);
    awaited.Await(0x0002, TBuffer{0x11, 0x21}, TReplyKind::Record, 4);
    EXPECT_EQ(awaited.Keys(), (std::vector<std::uint16_t>{0x0001, 0x0002}));
    EXPECT_EQ(awaited.Expected().Bytes[0], 0x11);
    EXPECT_EQ(awaited.Expected().Length, 2);
    awaited.Await(0x0003, TBuffer{0x12, 0x22}, TReplyKind::Record, 5);
    EXPECT_EQ(awaited.Keys(), (std::vector<std::uint16_t>{0x0003}));
    // The earlier record's answer, late, answers nothing awaited now.
    EXPECT_EQ(Take(awaited, AnswerFrame(0x0001, {0x10, 0x20})), std::nullopt);
}

TEST(AwaitedAnswers, TheSameCommandOnceAnsweredStartsAfresh) {
    TAwaitedAnswers awaited;
    awaited.Await(0x0001, TBuffer{0x10}, TReplyKind::LoaderProbe);
    ASSERT_EQ(Take(awaited, AnswerFrame(0x0001, {0x10})), TReplyKind::LoaderProbe);
    awaited.Await(0x0002, TBuffer{0x11}, TReplyKind::LoaderProbe);
    EXPECT_EQ(awaited.Keys(), (std::vector<std::uint16_t>{0x0002}));
    EXPECT_EQ(Take(awaited, AnswerFrame(0x0002, {0x11})), TReplyKind::LoaderProbe);
}

TEST(AwaitedAnswers, KeepsOnlyTheMostRecentSendsOfACommandRepeatedWithoutEnd) {
    TAwaitedAnswers awaited;
    const auto limit = static_cast<std::uint16_t>(TAwaitedAnswers::kLimit);
    for (std::uint16_t key = 1; key <= limit + 2; ++key) {
        awaited.Await(key, TBuffer{0x42}, TReplyKind::LoaderProbe);
    }
    const std::vector<std::uint16_t> keys = awaited.Keys();
    ASSERT_EQ(keys.size(), TAwaitedAnswers::kLimit);
    EXPECT_EQ(keys.front(), 3);
    EXPECT_EQ(keys.back(), limit + 2);
    EXPECT_EQ(Take(awaited, AnswerFrame(2, {0x42})), std::nullopt);
    EXPECT_EQ(Take(awaited, AnswerFrame(3, {0x42})), TReplyKind::LoaderProbe);
}

}  // namespace
}  // namespace zov
