// The simulator's count of version requests that reach an empty port, as a station's probes
// send them: whole requests only, wherever the reads split them.
#include "zovsim/request_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zov {
namespace {

using TPiece = std::vector<std::uint8_t>;

struct TCountCase {
    const char* Name;
    std::vector<TPiece> Reads;
    int Expected;
};

class RequestCounter : public ::testing::TestWithParam<TCountCase> {};

TEST_P(RequestCounter, CountsWholeVersionRequests) {
    TRequestCounter counter;
    for (const TPiece& read : GetParam().Reads) {
        counter.Feed(read.data(), read.size());
    }
    EXPECT_EQ(counter.Count(), GetParam().Expected);
}

// A probe: the version request FF FF 00 80 7E, then a loader probe EE EE 00 kh kl + 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Reads, RequestCounter,
    ::testing::Values(
        TCountCase{"OneProbe",
                   {{0xFF, 0xFF, 0x00, 0x80, 0x7E, 0xEE, 0xEE, 0x00, 0x12, 0x34, 0x01, 0x02, 0x03}},
                   1},
        TCountCase{"SplitAcrossReads", {{0xFF, 0xFF}, {0x00}, {0x80, 0x7E}}, 1},
        TCountCase{
            "TwoInOneRead", {{0xFF, 0xFF, 0x00, 0x80, 0x7E, 0xFF, 0xFF, 0x00, 0x80, 0x7E}}, 2},
        TCountCase{"AfterAStraySyncByte", {{0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x7E}}, 1},
        TCountCase{"TheLoaderEntryRequestIsNotOne", {{0xFF, 0xFF, 0x02, 0x0E, 0x0E}}, 0},
        TCountCase{"CutShort", {{0xFF, 0xFF, 0x00, 0x80}}, 0},
        TCountCase{"AWrongChecksum", {{0xFF, 0xFF, 0x00, 0x80, 0x7F}}, 0}),
    [](const ::testing::TestParamInfo<TCountCase>& Info) { return std::string(Info.param.Name); });

TEST(RequestCounter, ResetForgetsCountAndAHalfRequest) {
    TRequestCounter counter;
    const TPiece first = {0xFF, 0xFF, 0x00, 0x80, 0x7E, 0xFF, 0xFF};
    counter.Feed(first.data(), first.size());
    ASSERT_EQ(counter.Count(), 1);
    counter.Reset();
    const TPiece rest = {0x00, 0x80, 0x7E};
    counter.Feed(rest.data(), rest.size());
    EXPECT_EQ(counter.Count(), 0);
}

}  // namespace
}  // namespace zov
