/*
 * Pins the numeric side of the serial types: the tables that turn a setting's ordinal into its
 * value, and the two encodings of an event set. A set stores its events as consecutive bits, while
 * EventMaskOf translates them into a mask with a different bit order, so the two numbers are not
 * interchangeable.
 */
#include "serial/comm_types.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

// The tables are indexed by ordinal, so an enumerator added or moved without its table entry
// shifts the values after it.
TEST(LineSettingValues, TablesFollowTheOrdinals) {
    EXPECT_EQ(BaudRateValues.size(), 14u);
    EXPECT_EQ(BaudRateValues[static_cast<int>(TBaudRate::cbr300)], 300u);
    EXPECT_EQ(BaudRateValues[static_cast<int>(TBaudRate::cbr1200)], 1200u);  // no 600 entry
    EXPECT_EQ(BaudRateValues[static_cast<int>(TBaudRate::cbr9600)], 9600u);
    EXPECT_EQ(BaudRateValues[static_cast<int>(TBaudRate::cbr921600)], 921600u);
    EXPECT_EQ(ParityValues[static_cast<int>(TParity::paSpace)], 4u);
    EXPECT_EQ(StopbitsValues[static_cast<int>(TStopbits::sb2_0)], 2u);
    EXPECT_EQ(DatabitsValues[static_cast<int>(TDatabits::da4)], 4u);
    EXPECT_EQ(DatabitsValues[static_cast<int>(TDatabits::da8)], 8u);
    EXPECT_EQ(sizeof(TBaudRate), 1u);
    EXPECT_EQ(sizeof(TC32EventState), 1u);
    EXPECT_EQ(sizeof(TC32EventType), 2u);
}

struct TMaskRow {
    const char* Name;
    TC32EventType Events;
    std::uint32_t Mask;
};

void PrintTo(const TMaskRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class EventMaskOfEvents : public ::testing::TestWithParam<TMaskRow> {};

TEST_P(EventMaskOfEvents, IsTheOrOfTheirEventBits) {
    EXPECT_EQ(EventMaskOf(GetParam().Events), GetParam().Mask);
}

using enum TC32EventState;

// The seven single-event rows add up to 0x01BB; the pair adds 0x0044, which gives the 0x01FF of
// the full set.
INSTANTIATE_TEST_SUITE_P(
    Masks, EventMaskOfEvents,
    ::testing::Values(TMaskRow{"none", {}, 0x0000}, TMaskRow{"rx_char", {evRxChar}, 0x0001},
                      TMaskRow{"break_and_tx_empty", {evBreak, evTxEmpty}, 0x0044},
                      TMaskRow{"cts", {evCTS}, 0x0008}, TMaskRow{"dsr", {evDSR}, 0x0010},
                      TMaskRow{"error", {evError}, 0x0080}, TMaskRow{"ring", {evRing}, 0x0100},
                      TMaskRow{"rlsd", {evRlsd}, 0x0020}, TMaskRow{"rx_flag", {evRxFlag}, 0x0002},
                      TMaskRow{"all_nine", TC32EventType::All(), 0x01FF}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EventSet, AllNineAreBitsZeroToEight) {
    EXPECT_EQ(TC32EventType::All().Bits(), 511);
    TC32EventType Set{evBreak, evTxEmpty};
    // The same pair has the mask 0x0044 above.
    EXPECT_EQ(Set.Bits(), 0x0101);
    Set.Exclude(evBreak);
    EXPECT_FALSE(Set.Contains(evBreak));
    EXPECT_TRUE(Set.Contains(evTxEmpty));
    // Bits above the ninth are dropped, so 0xFFFF becomes 0x01FF.
    EXPECT_EQ(TC32EventType::FromBits(0xFFFF), TC32EventType::All());
}

}  // namespace
}  // namespace zov
