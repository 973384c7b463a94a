// The line's time, on a clock that moves only when the test says so. At 9600 bit/s a
// byte is ten bits: 10 / 9600 s = 1.0416... ms.
#include "zovsim/sim_line.h"

#include <gtest/gtest.h>

namespace zov::test {
namespace {

using namespace std::chrono_literals;
using TTime = TSimLine::TSteadyClock::time_point;
using TBytes = std::vector<std::uint8_t>;

const TTime kStart = TTime{} + 1000s;

// k bytes after T at 9600 bit/s: k * 10 / 9600 s, rounded to the microsecond below and
// above, so that a check at either side does not depend on the line's own rounding.
TTime BytesBefore(TTime T, int K) {
    return T + std::chrono::microseconds(std::int64_t{K} * 10'000'000 / 9600);
}
TTime BytesAfter(TTime T, int K) {
    return BytesBefore(T, K) + 1us;
}

TEST(SimLine, WithoutRateOrLatencyBytesPassAtOnce) {
    TSimLine line(0, 0ms, kStart);
    const TBytes request = {0xFF, 0xFF, 0x00, 0x80, 0x7E};
    line.FromProgrammer(request.data(), request.size(), kStart + 5ms);
    EXPECT_EQ(line.ArrivedAtDevice(kStart + 5ms), request);
    line.FromDevice({1, 2, 3}, kStart + 6ms);
    EXPECT_EQ(line.DeliveredToProgrammer(kStart + 6ms), (TBytes{1, 2, 3}));
    EXPECT_FALSE(line.NextDue().has_value());
}

TEST(SimLine, EachByteReachesTheDeviceAfterItsTenBits) {
    TSimLine line(9600, 0ms, kStart);
    const TTime t = kStart + 3ms;
    const TBytes bytes = {0x11, 0x22, 0x33};
    line.FromProgrammer(bytes.data(), bytes.size(), t);
    EXPECT_TRUE(line.ArrivedAtDevice(BytesBefore(t, 1)).empty());
    EXPECT_EQ(line.ArrivedAtDevice(BytesAfter(t, 1)), (TBytes{0x11}));
    EXPECT_TRUE(line.ArrivedAtDevice(BytesBefore(t, 2)).empty());
    EXPECT_EQ(line.ArrivedAtDevice(BytesAfter(t, 3)), (TBytes{0x22, 0x33}));
    EXPECT_FALSE(line.NextDue().has_value());
}

// A 256-byte record's frame is 266 bytes: 277.08 ms on the line, whenever it was written.
TEST(SimLine, AFrameWrittenAtOnceWaitsBehindTheOneBeforeIt) {
    TSimLine line(9600, 0ms, kStart);
    const TBytes frame(266, 0x5A);
    line.FromProgrammer(frame.data(), frame.size(), kStart);
    // The repeat written 100 ms later, while the first copy is still on the line.
    line.FromProgrammer(frame.data(), frame.size(), kStart + 100ms);
    EXPECT_EQ(line.ArrivedAtDevice(BytesBefore(kStart, 266)).size(), 265u);
    EXPECT_EQ(line.ArrivedAtDevice(BytesAfter(kStart, 266)).size(), 1u);
    EXPECT_EQ(line.ArrivedAtDevice(BytesBefore(kStart, 532)).size(), 265u);
    EXPECT_EQ(line.ArrivedAtDevice(BytesAfter(kStart, 532)).size(), 1u);
}

TEST(SimLine, AnIdleLineStartsTheNextByteWhenItIsWritten) {
    TSimLine line(9600, 0ms, kStart);
    const TBytes one = {0x01};
    line.FromProgrammer(one.data(), 1, kStart);
    line.FromProgrammer(one.data(), 1, kStart + 50ms);
    EXPECT_EQ(line.ArrivedAtDevice(kStart + 50ms).size(), 1u);
    EXPECT_TRUE(line.ArrivedAtDevice(BytesBefore(kStart + 50ms, 1)).empty());
    EXPECT_EQ(line.ArrivedAtDevice(BytesAfter(kStart + 50ms, 1)).size(), 1u);
}

TEST(SimLine, AnswersGoOutAtTheSamePaceInTheOrderSent) {
    TSimLine line(9600, 0ms, kStart);
    line.FromDevice({1, 2, 3, 4, 5, 6, 7}, kStart + 10ms);
    line.FromDevice({8}, kStart + 11ms);  // behind the seven before it
    EXPECT_EQ(line.NextDue(), std::optional<TTime>(kStart + 10ms + TSimLine::ByteTime(9600)));
    EXPECT_EQ(line.DeliveredToProgrammer(BytesBefore(kStart + 10ms, 7)),
              (TBytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(line.DeliveredToProgrammer(BytesAfter(kStart + 10ms, 7)), (TBytes{7}));
    EXPECT_TRUE(line.DeliveredToProgrammer(BytesBefore(kStart + 10ms, 8)).empty());
    EXPECT_EQ(line.DeliveredToProgrammer(BytesAfter(kStart + 10ms, 8)), (TBytes{8}));
}

struct TLumpCase {
    const char* name;
    int baud;
    std::chrono::milliseconds sentAt;  // from the line's start
    std::size_t length;
    // Bytes delivered in all by each time (from the line's start).
    std::vector<std::pair<std::chrono::microseconds, std::size_t>> deliveredBy;
};

class SimLineLatency : public ::testing::TestWithParam<TLumpCase> {};

// Lumps every 16 ms from the line's start: an answer waits for the next one.
TEST_P(SimLineLatency, AnswersAreHandedOverInLumps) {
    const TLumpCase& c = GetParam();
    TSimLine line(c.baud, 16ms, kStart);
    line.FromDevice(TBytes(c.length, 0xAB), kStart + c.sentAt);
    std::size_t delivered = 0;
    for (const auto& [at, total] : c.deliveredBy) {
        delivered += line.DeliveredToProgrammer(kStart + at).size();
        EXPECT_EQ(delivered, total) << "by " << at.count() << " us";
    }
    EXPECT_FALSE(line.NextDue().has_value());
}

constexpr std::chrono::microseconds Us(std::chrono::milliseconds At, int Minus = 0) {
    return std::chrono::microseconds(At) - std::chrono::microseconds(Minus);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimLineLatency,
    ::testing::Values(
        TLumpCase{"NoRateWaitsForTheNextLump", 0, 5ms, 3, {{Us(16ms, 1), 0}, {Us(16ms), 3}}},
        TLumpCase{"NoRateOnALumpGoesAtOnce", 0, 32ms, 3, {{Us(32ms), 3}}},
        // Seven bytes from 10 ms: the fifth ends at 15.21 ms, the sixth at 16.25 ms.
        TLumpCase{"SplitAcrossTwoLumps",
                  9600,
                  10ms,
                  7,
                  {{Us(16ms, 1), 0}, {Us(16ms), 5}, {Us(32ms, 1), 5}, {Us(32ms), 7}}},
        // 266 bytes from 0: 245 end by 256 ms, 261 by 272 ms (271.875 ms), the last at
        // 277.08 ms, handed over at 288 ms.
        TLumpCase{"LongAnswer",
                  9600,
                  0ms,
                  266,
                  {{Us(272ms, 1), 245}, {Us(272ms), 261}, {Us(288ms, 1), 261}, {Us(288ms), 266}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov::test
