#include "link/record_ack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "link/frames.h"
#include "support/sim_frames.h"

namespace zov {
namespace {

TEST(RecordAck, FrameIsTheKeyInClearThenTheScrambledAnswer) {
    // 0x9DFF: "O" 1 scrambles to FF 4C (worked out from the definition with K = 0x4D).
    const TRecordAckFrame frame = RecordAckFrame(0x9DFF);
    EXPECT_EQ(TBytes(frame.begin(), frame.end()),
              (TBytes{0xEE, 0xEE, 0x00, 0x9D, 0xFF, 0xFF, 0x4C}));
}

// The keys and key pairs below are listed by record_ack_keys.py from the scrambler's
// definition, apart from the program.
TEST(RecordAck, UnreadableKeysAreExactlyThoseWhoseFrameHoldsThePlainSync) {
    const std::set<std::uint16_t> unreadable = {0x9DFF, 0xFFFF};
    for (std::uint32_t key = 0; key <= 0xFFFF; ++key) {
        const auto k = static_cast<std::uint16_t>(key);
        ASSERT_EQ(RecordAckReadable(k), unreadable.count(k) == 0) << "key " << key;
    }
}

TEST(RecordAck, FinalCommandAnswerHoldsNoPlainSync) {
    // Its key is fixed, so its answer is checked once.
    const test::TFrame answer = test::SimFinal().Answer;
    const test::TFrame sync = {0xFF, 0xFF};
    EXPECT_EQ(std::search(answer.begin(), answer.end(), sync.begin(), sync.end()), answer.end());
}

TEST(RecordAck, EqualKeysAreAlwaysConfusable) {
    for (const std::uint16_t key : {0x0000, 0x0F2A, 0x8001, 0xFFFE}) {
        EXPECT_TRUE(RecordAcksConfusable(key, key)) << key;
    }
}

struct TConfusableCase {
    std::uint16_t earlier;
    std::set<std::uint16_t> later;  // keys whose two answer bytes lie in Earlier's frame
};

class RecordAcksAfter : public ::testing::TestWithParam<TConfusableCase> {};

TEST_P(RecordAcksAfter, ConfusableExactlyWhereTheLaterAnswerLiesInTheEarlierFrame) {
    const TConfusableCase& c = GetParam();
    for (std::uint32_t later = 0; later <= 0xFFFF; ++later) {
        const auto k = static_cast<std::uint16_t>(later);
        ASSERT_EQ(RecordAcksConfusable(c.earlier, k), c.later.count(k) == 1)
            << c.earlier << " then " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecordAcksAfter,
    ::testing::Values(TConfusableCase{0x0F2A,
                                      {0x0F2A, 0x0FAA, 0x7275, 0x72F5, 0x8D5E, 0x8DDE, 0xAE61,
                                       0xAE6A, 0xAEE1, 0xAEEA}},
                      TConfusableCase{0x4D00, {0x4D00, 0x4D80, 0xAE61, 0xAE6A, 0xAEE1, 0xAEEA}},
                      TConfusableCase{0xEE01,
                                      {0x9B2E, 0x9BAE, 0x9C4F, 0x9CCF, 0xAE61, 0xAE6A, 0xAEE1,
                                       0xAEEA, 0xEE01, 0xEE81}}),
    [](const auto& row) { return "after" + std::to_string(row.param.earlier); });

}  // namespace
}  // namespace zov
