// Which keys a run gives its records and commands, offered key by key.
#include "protocol/run_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "link/link_values.h"
#include "support/ack_keys.h"

namespace zov {
namespace {

// Offers Keys in turn; a test that draws more than it offers fails.
TKeyDraw Offering(std::deque<std::uint16_t> Keys) {
    return [Keys]() mutable {
        if (Keys.empty()) {
            ADD_FAILURE() << "a key was drawn beyond those offered";
            return std::uint16_t{0x0101};
        }
        const std::uint16_t key = Keys.front();
        Keys.pop_front();
        return key;
    };
}

TRecordList Records(std::size_t Count) {
    TRecordList records;
    for (std::size_t i = 0; i < Count; ++i) {
        records.push_back({static_cast<std::uint16_t>(0x100 * i), 0x1234, 3, {1, 2, 3}});
    }
    return records;
}

std::uint16_t Unreadable() {
    return *test::UnreadableAckKeys().begin();
}

struct TRecordKeyRow {
    std::string name;
    std::vector<std::uint16_t> offered;
    std::vector<std::uint16_t> taken;  // one per record
    friend void PrintTo(const TRecordKeyRow& Row, std::ostream* Os) { *Os << Row.name; }
};

class RecordKeys : public ::testing::TestWithParam<TRecordKeyRow> {};

TEST_P(RecordKeys, PassOverTheKeysNoRecordMayHave) {
    const auto& row = GetParam();
    TRunKeys keys(Offering({row.offered.begin(), row.offered.end()}));
    const TRecordList rekeyed = keys.Rekey(Records(row.taken.size()));
    ASSERT_EQ(rekeyed.size(), row.taken.size());
    for (std::size_t i = 0; i < rekeyed.size(); ++i) {
        EXPECT_EQ(rekeyed[i].Key, row.taken[i]) << "record " << i;
        EXPECT_TRUE(keys.IsRecordKey(row.taken[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offers, RecordKeys,
    ::testing::Values(TRecordKeyRow{"FinalCommandsSeed", {kFinalCommandSeed, 0x0A0B}, {0x0A0B}},
                      TRecordKeyRow{"AllOnes", {0xFFFF, 0x0A0B}, {0x0A0B}},
                      TRecordKeyRow{"Unreadable", {Unreadable(), 0x0A0B}, {0x0A0B}},
                      TRecordKeyRow{
                          "TakenByAnEarlierRecord", {0x0A0B, 0x0A0B, 0x0C0D}, {0x0A0B, 0x0C0D}},
                      TRecordKeyRow{"FreshOnes", {0x0001, 0x0002}, {0x0001, 0x0002}}),
    [](const auto& row) { return row.param.name; });

TEST(RecordKeys, AreFreshForEachRun) {
    TRunKeys keys(Offering({0x0A0B, 0x0C0D}));
    keys.Rekey(Records(1));
    EXPECT_TRUE(keys.IsRecordKey(0x0A0B));
    keys.Rekey(Records(1));
    EXPECT_FALSE(keys.IsRecordKey(0x0A0B));
    EXPECT_TRUE(keys.IsRecordKey(0x0C0D));
}

struct TCommandKeyRow {
    std::string name;
    std::vector<std::uint16_t> offered;  // after the one record's key, 0x0A0B
    std::uint16_t taken;
    friend void PrintTo(const TCommandKeyRow& Row, std::ostream* Os) { *Os << Row.name; }
};

class CommandKeys : public ::testing::TestWithParam<TCommandKeyRow> {};

TEST_P(CommandKeys, PassOverTheKeysNoCommandMayHave) {
    const auto& row = GetParam();
    std::deque<std::uint16_t> offered = {0x0A0B};
    offered.insert(offered.end(), row.offered.begin(), row.offered.end());
    TRunKeys keys(Offering(offered));
    keys.Rekey(Records(1));
    // The erase of bank 1 and its answer: both bytes plain 01 03 (see datamod_test).
    const std::uint8_t payload[] = {0x01};
    const std::uint8_t answer[] = {0x01, 0x03};
    EXPECT_EQ(keys.CommandKey(payload, answer), row.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, CommandKeys,
    ::testing::Values(TCommandKeyRow{"FinalCommandsSeed", {kFinalCommandSeed, 0x3C3C}, 0x3C3C},
                      TCommandKeyRow{"AllOnes", {0xFFFF, 0x3C3C}, 0x3C3C},
                      TCommandKeyRow{"ARecordsKey", {0x0A0B, 0x3C3C}, 0x3C3C},
                      TCommandKeyRow{"Fresh", {0x3C3C}, 0x3C3C}),
    [](const auto& row) { return row.param.name; });

TEST(CommandKeys, StayApartFromTheLastSixtyFourButNotFromOlderOnes) {
    std::deque<std::uint16_t> offered;
    for (std::uint16_t i = 0; i < TRunKeys::kRecentKeys; ++i) {
        offered.push_back(static_cast<std::uint16_t>(0x4000 + i));
    }
    offered.push_back(0x4000);  // among the last 64: passed over
    offered.push_back(0x5000);
    offered.push_back(0x4000);  // now 65 commands back: taken
    TRunKeys keys(Offering(offered));
    const std::uint8_t payload[] = {0x01};
    const std::uint8_t answer[] = {0x01, 0x03};
    for (std::uint16_t i = 0; i < TRunKeys::kRecentKeys; ++i) {
        ASSERT_EQ(keys.CommandKey(payload, answer), 0x4000 + i);
    }
    EXPECT_EQ(keys.CommandKey(payload, answer), 0x5000);
    EXPECT_EQ(keys.CommandKey(payload, answer), 0x4000);
}

}  // namespace
}  // namespace zov
