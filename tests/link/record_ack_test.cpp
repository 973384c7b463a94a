#include "link/record_ack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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

// The keys below are listed by record_ack_keys.py from the scrambler's definition, apart
// from the program.
TEST(RecordAck, UnreadableKeysAreExactlyThoseWhoseFrameHoldsThePlainSync) {
    const std::set<std::uint16_t> unreadable = {0x9DFF, 0xFFFF};
    for (std::uint32_t key = 0; key <= 0xFFFF; ++key) {
        const auto k = static_cast<std::uint16_t>(key);
        ASSERT_EQ(RecordAckReadable(k), unreadable.count(k) == 0) << "key " << key;
    }
}

TEST(RecordAck, FinalCommandAnswerHoldsNoPlainSync) {
    // Its key is fixed, so its answer is checked once.
    const TBytes answer = test::SimFinal().Answer;
    const TBytes sync = {0xFF, 0xFF};
    EXPECT_EQ(std::search(answer.begin(), answer.end(), sync.begin(), sync.end()), answer.end());
}

}  // namespace
}  // namespace zov
