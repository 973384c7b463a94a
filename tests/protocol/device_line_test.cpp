#include "protocol/device_line.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

TEST(DeviceLine, IsNineThousandSixHundredEightNoneOne) {
    EXPECT_EQ(BaudRateValues[static_cast<std::size_t>(kDeviceLine.BaudRate)], 9600u);
    EXPECT_EQ(DatabitsValues[static_cast<std::size_t>(kDeviceLine.Databits)], 8u);
    EXPECT_EQ(kDeviceLine.Parity, TParity::paNone);
    EXPECT_EQ(kDeviceLine.Stopbits, TStopbits::sb1_0);
}

struct TLineTimeCase {
    TLineSettings Line;
    std::int32_t Bytes;
    std::uint32_t Milliseconds;  // bytes × bits a byte × 1000 / bit rate, rounded up by hand
};

class LineTime : public ::testing::TestWithParam<TLineTimeCase> {};

TEST_P(LineTime, IsTheBytesBitsAtTheRateRoundedUp) {
    EXPECT_EQ(LineMilliseconds(GetParam().Bytes, GetParam().Line), GetParam().Milliseconds);
}

constexpr TLineSettings k8N1{TBaudRate::cbr9600, TParity::paNone, TStopbits::sb1_0, TDatabits::da8};
constexpr TLineSettings k8E1{TBaudRate::cbr9600, TParity::paEven, TStopbits::sb1_0, TDatabits::da8};
constexpr TLineSettings k7N1_5{TBaudRate::cbr9600, TParity::paNone, TStopbits::sb1_5,
                               TDatabits::da7};
constexpr TLineSettings k8N2At19200{TBaudRate::cbr19200, TParity::paNone, TStopbits::sb2_0,
                                    TDatabits::da8};

INSTANTIATE_TEST_SUITE_P(
    Cases, LineTime,
    ::testing::Values(TLineTimeCase{k8N1, 0, 0}, TLineTimeCase{k8N1, -3, 0},
                      TLineTimeCase{k8N1, 1, 2},             // 10 bits: 1.04 ms
                      TLineTimeCase{k8N1, 96, 100},          // 960 bits: exactly 100 ms
                      TLineTimeCase{k8N1, 266, 278},         // a 256-byte record: 277.08 ms
                      TLineTimeCase{k8E1, 96, 110},          // 11 bits a byte
                      TLineTimeCase{k7N1_5, 96, 95},         // 9.5 bits a byte: 912 bits
                      TLineTimeCase{k8N2At19200, 96, 55}));  // 11 bits at 19200: 55 ms

TEST(DeviceLine, IsWhatTheWorkerTimesTheLineBy) {
    // A 26-byte frame of a 16-byte record: 260 bits at 9600 bit/s, 27.08 ms.
    EXPECT_EQ(LineMilliseconds(26), 28u);
}

}  // namespace
}  // namespace zov
