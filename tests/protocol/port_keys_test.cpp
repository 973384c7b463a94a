// The keys of one port's runs in turn: an earlier run's key is never drawn again (a stale
// answer of that run cannot pass for one of the next), within a bound that leaves an
// image of very many records its keys.
#include <gtest/gtest.h>

#include <deque>

#include "protocol/run_keys.h"

namespace zov {
namespace {

// Hands out the scripted keys in turn.
TKeyDraw Scripted(std::deque<std::uint16_t>& Keys) {
    return [&Keys] {
        const std::uint16_t key = Keys.front();
        Keys.pop_front();
        return key;
    };
}

TEST(PortKeys, AnEarlierRunsKeysAreDrawnAgainNever) {
    std::deque<std::uint16_t> raw = {7, 9, 7, 9, 12, 7, 3};
    TPortKeys keys(Scripted(raw));
    // Run 1 draws 7 and 9.
    EXPECT_EQ(keys.Draw(), 7);
    EXPECT_EQ(keys.Draw(), 9);
    keys.EndRun();
    // Run 2: 7 and 9 are passed over; a key may repeat within a run (its own rules hold).
    EXPECT_EQ(keys.Draw(), 12);
    keys.EndRun();
    EXPECT_EQ(keys.Draw(), 3);
    EXPECT_TRUE(raw.empty());
}

TEST(PortKeys, OnlyTheLastRunsAreKept) {
    std::deque<std::uint16_t> raw;
    for (std::size_t run = 0; run <= TPortKeys::kRuns; ++run) {
        raw.push_back(static_cast<std::uint16_t>(100 + run));
    }
    raw.push_back(100);  // the oldest run's key: free again
    TPortKeys keys(Scripted(raw));
    for (std::size_t run = 0; run <= TPortKeys::kRuns; ++run) {
        keys.Draw();
        keys.EndRun();
    }
    EXPECT_EQ(keys.Draw(), 100);
}

// Runs of 40,000 keys each: the earlier ones are forgotten once half the keys are out.
TEST(PortKeys, HalfTheKeysAtMostAreKeptOut) {
    std::uint16_t next = 0;
    TPortKeys keys([&next] { return next++ % 0xFFFF; });
    for (int i = 0; i < 40'000; ++i) {
        keys.Draw();
    }
    keys.EndRun();
    next = 0;
    // 40,000 kept out would be more than half: the draw goes on from where it was free.
    const std::uint16_t key = keys.Draw();
    EXPECT_EQ(key, 0) << "the only run was over the bound and is forgotten";
}

}  // namespace
}  // namespace zov
