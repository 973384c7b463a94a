// The Win32 backend of the serial component, run under Wine or on Windows. Tests that need
// a line read its name from ZOV_TEST_PORT: tests/windows/with_simulator.sh maps it to a
// simulated device that answers the version request. COM1 to COM4 are never opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "handover/main_queue.h"
#include "serial/comm64.h"

namespace zov {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<std::uint8_t>;

// The version request, and the reply of a device at version 1.99 with flag byte 3:
// FF FF 01 06 80 03 01 09 09, then the sum of those nine bytes modulo 256 (0x29B -> 0x9B).
const TBytes kVersionRequest = {0xFF, 0xFF, 0x00, 0x80, 0x7E};
const TBytes kVersionReply = {0xFF, 0xFF, 0x01, 0x06, 0x80, 0x03, 0x01, 0x09, 0x09, 0x9B};

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 Start);
}

// Wine lets a second handle open a serial port that another holds with share mode 0.
bool UnderWine() {
    const HMODULE Ntdll = ::GetModuleHandleA("ntdll.dll");
    return Ntdll != nullptr && ::GetProcAddress(Ntdll, "wine_get_version") != nullptr;
}

std::string EnvOr(const char* Name, const std::string& Default) {
    const char* Value = std::getenv(Name);
    return Value && *Value ? Value : Default;
}

// ---- without a line ----

struct TRefusedName {
    const char* Case;
    std::string Name;
    TSerialErrorCode Code;
};

class Comm64Win32Refusal : public ::testing::TestWithParam<TRefusedName> {};

TEST_P(Comm64Win32Refusal, ConnectFailsAndLeavesNothingOpen) {
    const auto File = std::filesystem::temp_directory_path() / "zov-not-a-port.bin";
    { std::ofstream(File, std::ios::binary); }
    TMainQueue Ui;
    TComm64 Comm(Ui);
    Comm.DeviceName = GetParam().Name == "<file>" ? File.string() : GetParam().Name;
    EXPECT_FALSE(Comm.Connect());
    EXPECT_FALSE(Comm.Connected());
    EXPECT_EQ(Comm.LastError().Code, GetParam().Code) << Comm.LastError().Text;
    EXPECT_EQ(Comm.FailCount(), 0);
    // Nothing was written into the file that was no port.
    EXPECT_EQ(std::filesystem::file_size(File), 0u);
    std::filesystem::remove(File);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Comm64Win32Refusal,
    ::testing::Values(TRefusedName{"NoSuchPort", "COM250", TSerialErrorCode::NotFound},
                      TRefusedName{"NoName", "", TSerialErrorCode::NotFound},
                      TRefusedName{"RegularFile", "<file>", TSerialErrorCode::NotATerminal}),
    [](const auto& Row) { return std::string(Row.param.Case); });

TEST(Comm64Win32Closed, TransfersFailAtOnceAndCountEmptyOnesDoNot) {
    TMainQueue Ui;
    TComm64 Comm(Ui);  // CommTimeout is 40 s: a transfer that waited would show
    std::uint8_t Byte = 0;
    EXPECT_EQ(Comm.ReadBytes(&Byte, 0), -1);
    EXPECT_EQ(Comm.WriteBytes(&Byte, 0), -2);
    EXPECT_EQ(Comm.FailCount(), 0);
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Comm.ReadBytes(&Byte, 1), -1);
    EXPECT_EQ(Comm.WriteBytes(&Byte, 1), -1);
    EXPECT_LT(Since(Start), 1s);
    EXPECT_EQ(Comm.FailCount(), 2);
    EXPECT_FALSE(Comm.SetDTR(true));
    EXPECT_FALSE(Comm.SetRTS(true));
}

// ---- on a line ----

class Comm64Win32Port : public ::testing::Test {
  protected:
    void SetUp() override {
        Port = EnvOr("ZOV_TEST_PORT", "");
        if (Port.empty()) {
            GTEST_SKIP()
                << "ZOV_TEST_PORT names no simulated port (tests/windows/with_simulator.sh)";
        }
        Comm.DeviceName = Port;
        Comm.SetBaudRate(TBaudRate::cbr9600);
    }

    // Sends the version request and collects what OnRxCharSignal reads, serving the queue.
    TBytes Identify(std::chrono::milliseconds Limit) {
        TBytes Got;
        Comm.OnRxCharSignal = [&](TComm64& Sender, std::int32_t Count) {
            std::vector<std::uint8_t> Chunk(static_cast<std::size_t>(std::max(Count, 1)));
            const std::int32_t Read = Sender.ReadBytes(Chunk.data(), Count);
            if (Read > 0) {
                Got.insert(Got.end(), Chunk.begin(), Chunk.begin() + Read);
            }
        };
        EXPECT_EQ(Comm.WriteBytes(kVersionRequest.data(), 5), 5);
        Ui.RunUntil([&] { return Got.size() >= kVersionReply.size(); }, Limit);
        return Got;
    }

    // Serves the queue until Count threads wait on the port (the event thread in its
    // line-event wait, transfers in theirs); false when they never did within Limit.
    bool UntilWaiting(std::int32_t Count, std::chrono::milliseconds Limit) {
        return Ui.RunUntil([&] { return Comm.WaitsUnderWay() == Count; }, Limit, 1ms);
    }

    TMainQueue Ui;
    TComm64 Comm{Ui};
    std::string Port;
};

// Another program left the port with hardware and software handshaking on; the device's
// line has none, and a write held back by CTS would wait out CommTimeout.
TEST_F(Comm64Win32Port, OpeningTurnsEveryHandshakeOff) {
    const auto settings = [this](const std::function<void(DCB&)>& Change) {
        const HANDLE handle =
            ::CreateFileA(("\\\\.\\" + Port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        EXPECT_TRUE(::GetCommState(handle, &dcb));
        if (Change) {
            Change(dcb);
            EXPECT_TRUE(::SetCommState(handle, &dcb));
        }
        ::CloseHandle(handle);
        return dcb;
    };
    settings([](DCB& Dcb) {
        Dcb.fOutxCtsFlow = TRUE;
        Dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        Dcb.fOutX = TRUE;
        Dcb.fInX = TRUE;
    });
    ASSERT_TRUE(settings(nullptr).fOutxCtsFlow) << "the system kept no handshake to turn off";
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    Comm.Disconnect();
    const DCB found = settings(nullptr);
    EXPECT_FALSE(found.fOutxCtsFlow);
    EXPECT_FALSE(found.fOutxDsrFlow);
    EXPECT_NE(found.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
    EXPECT_NE(found.fDtrControl, static_cast<DWORD>(DTR_CONTROL_HANDSHAKE));
    EXPECT_FALSE(found.fOutX);
    EXPECT_FALSE(found.fInX);
}

TEST_F(Comm64Win32Port, IdentifiesTheDeviceThroughTheLineEvents) {
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    EXPECT_TRUE(Comm.SetDTR(true));
    EXPECT_TRUE(Comm.SetRTS(true));
    EXPECT_EQ(Identify(10s), kVersionReply);
    EXPECT_NE(Comm.Tag & kEvRxChar, 0);
    EXPECT_EQ(Comm.FailCount(), 0);
    Comm.Disconnect();
    EXPECT_FALSE(Comm.Connected());
    // Closed means closed for the system too: the port opens again.
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    EXPECT_EQ(Identify(10s), kVersionReply);
}

TEST_F(Comm64Win32Port, ANameBeyondCom9OpensThroughTheDeviceNamespace) {
    Comm.DeviceName = EnvOr("ZOV_TEST_PORT_HIGH", "");
    if (Comm.DeviceName.empty()) {
        GTEST_SKIP() << "ZOV_TEST_PORT_HIGH names no port";
    }
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    EXPECT_EQ(Identify(10s), kVersionReply);
}

TEST_F(Comm64Win32Port, AnOpenPortIsRefusedToASecondComponent) {
    if (UnderWine()) {
        GTEST_SKIP() << "Wine does not enforce share mode 0 on serial ports";
    }
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    TComm64 Second(Ui);
    Second.DeviceName = Port;
    EXPECT_FALSE(Second.Connect());
    EXPECT_EQ(Second.LastError().Code, TSerialErrorCode::Busy) << Second.LastError().Text;
    Comm.Disconnect();
    EXPECT_TRUE(Second.Connect()) << Second.LastError().Text;
}

TEST_F(Comm64Win32Port, AStopEndsTheEventThreadAtOnce) {
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    // No transfer is under way: the one wait is the event thread's.
    ASSERT_TRUE(UntilWaiting(1, 10s));
    const auto Start = std::chrono::steady_clock::now();
    Comm.Disconnect();
    EXPECT_LT(Since(Start), 2s);  // not CommTimeout (40 s)
    EXPECT_FALSE(Comm.Connected());
}

TEST_F(Comm64Win32Port, FourSilentReadsInARowCloseThePort) {
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    CommTimeout = 300;
    std::uint8_t Byte = 0;
    for (int Failure = 1; Failure <= 3; ++Failure) {
        const auto Start = std::chrono::steady_clock::now();
        EXPECT_EQ(Comm.ReadBytes(&Byte, 1), -1);
        EXPECT_GE(Since(Start), 250ms);
        EXPECT_LT(Since(Start), 5s);
        EXPECT_EQ(Comm.FailCount(), Failure);
        EXPECT_TRUE(Comm.Connected());
    }
    EXPECT_EQ(Comm.ReadBytes(&Byte, 1), -1);
    EXPECT_EQ(Comm.FailCount(), 4);
    EXPECT_FALSE(Comm.Connected());
}

TEST_F(Comm64Win32Port, AReadUnderWayEndsWhenThePortCloses) {
    ASSERT_TRUE(Comm.Connect()) << Comm.LastError().Text;
    std::atomic<std::int32_t> Result{1};
    std::atomic<bool> Done{false};
    std::chrono::steady_clock::time_point Ended;
    std::thread Reader([&] {
        std::uint8_t Byte = 0;
        Result = Comm.ReadBytes(&Byte, 1);  // CommTimeout is 40 s
        Ended = std::chrono::steady_clock::now();
        Done = true;
    });
    // The event thread's wait and the read's.
    const bool Waiting = UntilWaiting(2, 10s);
    const auto Closing = std::chrono::steady_clock::now();
    Comm.Disconnect();
    Ui.RunUntil([&] { return Done.load(); }, 5s);
    Reader.join();
    EXPECT_TRUE(Waiting) << "the read never came to wait";
    EXPECT_EQ(Result, -1);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Ended - Closing), 5s);
}

}  // namespace
}  // namespace zov
