// A write on a real line returns once its bytes have had their time on the wire, whatever
// the driver says of its transmitter. The line-status shim, preloaded into this program by
// CTest, makes the pseudo-terminal answer as a line's driver does (ZOV_TEST_LSR).
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "comm_fixture.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;

struct TLineCase {
    const char* Name;
    const char* Lsr;  // the shim's mode; nullptr: the plain pseudo-terminal
    TBaudRate Rate;
    std::int32_t RateBitsPerSecond;
    TDatabits Databits;
    TParity Parity;
    TStopbits Stopbits;
    std::int32_t HalfBitsPerCharacter;  // start, data, parity and stop bits, by hand
    std::int32_t Bytes;
    bool Paced;  // the write lasts the frame's line time; otherwise it returns at once
};

class Comm64LineTime : public CommFixture, public ::testing::WithParamInterface<TLineCase> {
  protected:
    void SetUp() override {
        if (GetParam().Lsr != nullptr) {
            ::setenv("ZOV_TEST_LSR", GetParam().Lsr, 1);
        } else {
            ::unsetenv("ZOV_TEST_LSR");
        }
        Comm->SetBaudRate(GetParam().Rate);
        Comm->SetDatabits(GetParam().Databits);
        Comm->SetParity(GetParam().Parity);
        Comm->SetStopbits(GetParam().Stopbits);
        LimitTransfers(30000);
        ASSERT_TRUE(Comm->Connect());
        // The shim is in place: the terminal answers for its modem lines, or, left plain,
        // has none.
        EXPECT_EQ(Comm->SetDTR(true), GetParam().Lsr != nullptr);
    }
    void TearDown() override { ::unsetenv("ZOV_TEST_LSR"); }
};

TEST_P(Comm64LineTime, AWriteReturnsAfterItsLineTimeOrAtOnceWithoutALine) {
    const auto& Case = GetParam();
    const std::vector<std::uint8_t> Frame(static_cast<std::size_t>(Case.Bytes), 0x5A);
    const auto LineTime = std::chrono::milliseconds(Case.Bytes * Case.HalfBitsPerCharacter * 1000 /
                                                    (2 * Case.RateBitsPerSecond));
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Comm->WriteBytes(Frame.data(), Case.Bytes), Case.Bytes);
    const auto Took = Since(Start);
    if (Case.Paced) {
        EXPECT_GE(Took, LineTime);
        // Far below the 30 s transfer limit that a flag waited for without end reaches.
        EXPECT_LT(Took, LineTime + 8s);
    } else {
        EXPECT_LT(Took, LineTime / 2);
    }
    EXPECT_EQ(Comm->FailCount(), 0);
    EXPECT_EQ(Pty.Receive(Frame.size(), 5s), Frame);
}

using enum TBaudRate;
using enum TDatabits;
using enum TParity;
using enum TStopbits;

INSTANTIATE_TEST_SUITE_P(
    Drivers, Comm64LineTime,
    ::testing::Values(
        // The flag never comes (an adapter or emulation that misreports it).
        TLineCase{"FlagNeverComes8N1", "busy", cbr1200, 1200, da8, paNone, sb1_0, 20, 30, true},
        TLineCase{"FlagNeverComes7E2", "busy", cbr1200, 1200, da7, paEven, sb2_0, 22, 30, true},
        TLineCase{"FlagNeverComes5N15", "busy", cbr300, 300, da5, paNone, sb1_5, 15, 20, true},
        // A driver without the flag at all (most USB adapters).
        TLineCase{"DriverWithoutFlag", "none", cbr1200, 1200, da8, paNone, sb1_0, 20, 30, true},
        // The flag says empty: the bytes have gone (here at once, long before 9 s).
        TLineCase{"FlagSaysEmpty", "empty", cbr110, 110, da8, paNone, sb1_0, 20, 100, false},
        // A pseudo-terminal has no line and nothing that paces it.
        TLineCase{"PseudoTerminal", nullptr, cbr110, 110, da8, paNone, sb1_0, 20, 100, false}),
    [](const ::testing::TestParamInfo<TLineCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace zov::test
