/*
 * Runs a TComm64 against a pseudo-terminal whose device side the test plays, from opening and
 * transfers to time limits, failure counting and line settings. Most tests take the component from
 * CommFixture, adjust it, connect, and then hold the return values against what Pty saw and what
 * Connected(), FailCount() and LastError() say. CommTimeout is shared by the whole program and
 * reset whenever a component is constructed, so a test limits transfers only after its component
 * exists. Timing checks pair a lower bound just under the expected wait with a very generous upper
 * one, which tells the right ending from the wrong one even on a slow machine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "comm_fixture.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<std::uint8_t>;

TEST(Comm64Defaults, ANewComponentIsClosedWithTheDocumentedSettings) {
    TMainQueue Ui;
    // A value other than the default goes in first, so the 40000 read below can only come from the
    // constructor's reset.
    CommTimeout = 5;
    TComm64 Comm(Ui);
    EXPECT_EQ(CommTimeout.load(), 40000);
    EXPECT_EQ(Comm.DeviceName, "COM2");
    EXPECT_EQ(Comm.BaudRate(), TBaudRate::cbr2400);
    EXPECT_EQ(Comm.Parity(), TParity::paNone);
    EXPECT_EQ(Comm.Stopbits(), TStopbits::sb1_0);
    EXPECT_EQ(Comm.Databits(), TDatabits::da8);
    EXPECT_EQ(Comm.MonitorEvents, TC32EventType::All());
    EXPECT_EQ(Comm.ReadBufferSize, 1024);
    EXPECT_EQ(Comm.WriteBufferSize, 1024);
    EXPECT_FALSE(Comm.OnRxCharSignal);
    EXPECT_FALSE(Comm.Connected());
    EXPECT_FALSE(Comm.SetDTR(true));
}

using Comm64Port = CommFixture;

TEST_F(Comm64Port, OpensWritesReadsAndCloses) {
    ASSERT_TRUE(Comm->Connect());
    EXPECT_TRUE(Comm->Connected());
    const TBytes Frame = {0xFF, 0xFF, 0x00, 0x80, 0x7E};
    EXPECT_EQ(Comm->WriteBytes(Frame.data(), 5), 5);
    EXPECT_EQ(Pty.Receive(5, 2s), Frame);

    // With IXON set the terminal would swallow 0x11 and 0x13, and with ICRNL it would turn 0x0D
    // into 0x0A, so an exact match shows that input is raw.
    Pty.Send({0x11, 0x13, 0x0D});  // flow-control and line-end bytes pass untouched
    TBytes Got(3);
    EXPECT_EQ(Comm->ReadBytes(Got.data(), 3), 3);
    EXPECT_EQ(Got, (TBytes{0x11, 0x13, 0x0D}));

    Comm->Disconnect();
    EXPECT_FALSE(Comm->Connected());
    EXPECT_EQ(Comm->WriteBytes(Frame.data(), 5), -1);
}

// A written frame has been handed to the line, even when the device has not read it yet:
// closing the port right after the final command must not take it back. On a
// pseudo-terminal the bytes may still be on their way to the other side at the close, so
// the close is tried many times (flushing both queues lost 37 to 55 frames of 300).
TEST_F(Comm64Port, DisconnectKeepsWrittenBytesThatTheDeviceHasNotReadYet) {
    const TBytes Final = {0xEE, 0xEE, 0x00, 0x12, 0x34, 0x56};
    int Lost = 0;
    for (int I = 0; I < 300; ++I) {
        ASSERT_TRUE(Comm->Connect());
        ASSERT_EQ(Comm->WriteBytes(Final.data(), 6), 6);
        Comm->Disconnect();
        // The comparison adds 1 for a round whose six bytes did not arrive whole within 200 ms.
        // Counting instead of asserting lets all 300 rounds run, so a failure shows how often
        // frames are lost.
        Lost += Pty.Receive(6, 200ms) != Final;
    }
    EXPECT_EQ(Lost, 0);
}

TEST_F(Comm64Port, ReopensAfterDisconnect) {
    ASSERT_TRUE(Comm->Connect());
    Comm->Disconnect();
    ASSERT_TRUE(Comm->Connect());
    const TBytes Byte = {0xA5};
    EXPECT_EQ(Comm->WriteBytes(Byte.data(), 1), 1);
    EXPECT_EQ(Pty.Receive(1, 2s), Byte);
}

// DeviceName is a function of the pair because the rows are built before a test's pseudo-terminal
// exists; its path is known only once the fixture is constructed.
struct TNameRow {
    const char* Name;
    std::function<std::string(const TPtyPair&)> DeviceName;
    bool Connects;
    TSerialErrorCode Error;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the row's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const TNameRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class Comm64Names : public CommFixture, public ::testing::WithParamInterface<TNameRow> {};

TEST_P(Comm64Names, ConnectAcceptsOnlySerialLines) {
    Comm->DeviceName = GetParam().DeviceName(Pty);
    EXPECT_EQ(Comm->Connect(), GetParam().Connects);
    EXPECT_EQ(Comm->Connected(), GetParam().Connects);
    // Checked for the accepted rows too: a successful Connect leaves the code at None.
    EXPECT_EQ(Comm->LastError().Code, GetParam().Error) << Comm->LastError().Text;
}

// The file has to exist, or the row would end in NotFound instead of NotATerminal. The temporary
// stream closes at the end of its statement, so the file is complete before the path is returned.
std::string RegularFile(const TPtyPair&) {
    const auto Path = std::filesystem::path(::testing::TempDir()) / "zov_not_a_port.txt";
    std::ofstream(Path) << "firmware notes\n";
    return Path.string();
}

// The bare name "null" must give NotATerminal, not NotFound, which shows that a name without a
// folder is also tried under /dev. NotFound is left for names that open in neither form, the empty
// one included.
INSTANTIATE_TEST_SUITE_P(
    Rows, Comm64Names,
    ::testing::Values(
        TNameRow{"full_path", [](const TPtyPair& P) { return P.TerminalPath(); }, true,
                 TSerialErrorCode::None},
        TNameRow{"name_under_dev", [](const TPtyPair& P) { return P.ShortName(); }, true,
                 TSerialErrorCode::None},
        TNameRow{"opens_under_neither_form", [](const TPtyPair&) { return "zov-no-such-port"; },
                 false, TSerialErrorCode::NotFound},
        TNameRow{"empty", [](const TPtyPair&) { return ""; }, false, TSerialErrorCode::NotFound},
        TNameRow{"regular_file", RegularFile, false, TSerialErrorCode::NotATerminal},
        TNameRow{"dev_null", [](const TPtyPair&) { return "null"; }, false,
                 TSerialErrorCode::NotATerminal},
        TNameRow{"directory", [](const TPtyPair&) { return "/tmp"; }, false,
                 TSerialErrorCode::NotATerminal}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Comm64Port, AnOpenPortIsRefusedToASecondComponentUntilTheFirstIsDestroyed) {
    ASSERT_TRUE(Comm->Connect());
    TComm64 Second(Ui);
    Second.DeviceName = Pty.TerminalPath();
    // The same object connects further down, so a refused Connect must also leave the component
    // fit for another try.
    EXPECT_FALSE(Second.Connect());
    EXPECT_EQ(Second.LastError().Code, TSerialErrorCode::Busy);
    Comm.reset();  // destroying an open component closes its port
    EXPECT_TRUE(Second.Connect());
}

TEST_F(Comm64Port, AReadEndsWhenTheLineFallsSilentAfterItsLastByte) {
    // A short gap and a long transfer limit: a read that waited for the limit shows.
    Comm->Intervals.ByteGap = 50ms;
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30000);
    Pty.Send({1, 2, 3});
    TBytes Got(10);
    const auto Start = std::chrono::steady_clock::now();
    // Three bytes of the ten asked for are a good result, not a failure: the read returns 3 and
    // the count stays at 0.
    EXPECT_EQ(Comm->ReadBytes(Got.data(), 10), 3);
    // The bound sits 10 ms under the 50 ms gap because Since cuts to whole milliseconds and the
    // clock starts only after the bytes were sent.
    EXPECT_GE(Since(Start), 40ms);
    EXPECT_LT(Since(Start), 15000ms);
    EXPECT_EQ(Comm->FailCount(), 0);
}

// The device pauses between two parts of its bytes: far inside the gap between bytes, and
// past the program's own 250 ms while the gap is longer (the gap is the link's).
class Comm64Pause : public CommFixture,
                    public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(Comm64Pause, AReadCollectsBytesThatKeepComingWithinTheGap) {
    Comm->Intervals.ByteGap = 30s;
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(30000);
    Pty.Send({1, 2});
    // Both bytes must be queued before the reader starts, so that its first look finds the whole
    // first part and the emptied queue marks the point where it was taken.
    ASSERT_TRUE(UntilQueued(2, 10s));
    std::atomic<pid_t> Tid{0};
    std::atomic<std::int32_t> Result{0};
    TBytes Got(5);
    std::thread Reader([&] {
        Tid = ThisThreadId();
        Result = Comm->ReadBytes(Got.data(), 5);
    });
    // The read has taken the first part and waits for more: the device's pause starts now.
    const bool Waiting = UntilQueued(0, 10s) && WaitUntilInPoll(Tid, 10s);
    std::this_thread::sleep_for(GetParam());
    Pty.Send({3, 4, 5});
    Reader.join();
    // Checked only after the join: leaving the test earlier would destroy a joinable std::thread,
    // which ends the whole program through std::terminate.
    EXPECT_TRUE(Waiting) << "the read never came to wait after the first part";
    EXPECT_EQ(Result.load(), 5);
    EXPECT_EQ(Got, (TBytes{1, 2, 3, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(Pauses, Comm64Pause, ::testing::Values(40ms, 400ms),
                         [](const auto& Row) { return std::to_string(Row.param.count()) + "ms"; });

struct TLimitRow {
    const char* Name;
    bool Write;
};

void PrintTo(const TLimitRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class Comm64Limit : public CommFixture, public ::testing::WithParamInterface<TLimitRow> {};

TEST_P(Comm64Limit, ATransferThatCannotCompleteEndsAtCommTimeout) {
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(150);
    const auto Start = std::chrono::steady_clock::now();
    // The read waits for a byte that never comes, and the write offers 1 MiB (1 << 20 bytes) that
    // nobody takes. Even if part of the flood was accepted, the result is -1, not a partial count.
    EXPECT_EQ(GetParam().Write ? FailWrite() : FailRead(), -1);
    EXPECT_GE(Since(Start), 140ms);
    EXPECT_LT(Since(Start), 10s);  // it ended
    EXPECT_EQ(Comm->FailCount(), 1);
    // One failure is far from the four in a row that close the port.
    EXPECT_TRUE(Comm->Connected());
}

INSTANTIATE_TEST_SUITE_P(Rows, Comm64Limit,
                         ::testing::Values(TLimitRow{"read", false}, TLimitRow{"write", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Transfers is a script run one character at a time; StaysOpen and FailCount describe the
// component after its last step.
struct TFailureRow {
    const char* Name;
    const char* Transfers;  // r: failed read, w: failed write, R: good read
    bool StaysOpen;
    std::int32_t FailCount;
};

void PrintTo(const TFailureRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class Comm64Failures : public CommFixture, public ::testing::WithParamInterface<TFailureRow> {};

TEST_P(Comm64Failures, TheFourthFailureInARowClosesThePort) {
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(40);
    for (const char* Step = GetParam().Transfers; *Step; ++Step) {
        switch (*Step) {
            case 'r':
                // Zero is accepted as well as -1, because these rows are about the count and not
                // about which failure value a transfer gives.
                EXPECT_LE(FailRead(), 0);
                break;
            case 'w':
                EXPECT_LE(FailWrite(), 0);
                break;
            case 'R':
                EXPECT_EQ(GoodRead(), 1);
                break;
        }
    }
    EXPECT_EQ(Comm->Connected(), GetParam().StaysOpen);
    EXPECT_EQ(Comm->FailCount(), GetParam().FailCount);
}

// Reads and writes share one count. In "rrrRrrr" it goes 1, 2, 3, back to 0 with the good read,
// then 1, 2, 3, so six failures leave the port open. In "rrrrr" the fourth closes it and the
// fifth, on the closed port, still counts, giving 5.
INSTANTIATE_TEST_SUITE_P(
    Rows, Comm64Failures,
    ::testing::Values(TFailureRow{"three_reads", "rrr", true, 3},
                      TFailureRow{"four_reads", "rrrr", false, 4},
                      TFailureRow{"four_writes", "wwww", false, 4},
                      TFailureRow{"reads_and_writes", "rwrw", false, 4},
                      TFailureRow{"three_then_success", "rrwR", true, 0},
                      TFailureRow{"success_restarts_the_count", "rrrRrrr", true, 3},
                      TFailureRow{"fifth_on_a_closed_port", "rrrrr", false, 5}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Comm64Port, ConnectOnAnOpenComponentReopensWithACleanCount) {
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(40);
    FailRead();
    FailRead();
    ASSERT_EQ(Comm->FailCount(), 2);
    // No Disconnect comes first. A held port is refused as Busy to another component, so this
    // succeeds only if the component's own hold does not stand in its way.
    ASSERT_TRUE(Comm->Connect());
    EXPECT_TRUE(Comm->Connected());
    EXPECT_EQ(Comm->FailCount(), 0);
    const TBytes Byte = {0x5A};
    EXPECT_EQ(Comm->WriteBytes(Byte.data(), 1), 1);
    EXPECT_EQ(Pty.Receive(1, 2s), Byte);
}

TEST_F(Comm64Port, DisconnectTwiceDoesNothingTheSecondTime) {
    ASSERT_TRUE(Comm->Connect());
    Comm->Disconnect();
    EXPECT_FALSE(Comm->Connected());
    Comm->Disconnect();
    EXPECT_FALSE(Comm->Connected());
    EXPECT_TRUE(Comm->Connect());
}

TEST_F(Comm64Port, EmptyTransfersTouchNeitherThePortNorTheCount) {
    ASSERT_TRUE(Comm->Connect());
    LimitTransfers(40);
    // Starts the count at 1, so that both a reset to 0 and a further increase to 2 would show
    // below.
    FailRead();
    std::uint8_t Byte = 0;
    // An empty read gives -1, while an empty or negative write gives -2, which sets it apart from
    // a write that failed.
    EXPECT_EQ(Comm->ReadBytes(&Byte, 0), -1);
    EXPECT_EQ(Comm->WriteBytes(&Byte, 0), -2);
    EXPECT_EQ(Comm->WriteBytes(&Byte, -5), -2);
    EXPECT_EQ(Comm->FailCount(), 1);
    EXPECT_TRUE(Pty.Receive(1, 50ms).empty());
}

TEST_F(Comm64Port, TransfersOnAClosedComponentFailAtOnceAndCount) {
    LimitTransfers(30000);
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailRead(), -1);
    std::uint8_t Byte = 1;
    EXPECT_EQ(Comm->WriteBytes(&Byte, 1), -1);
    EXPECT_LT(Since(Start), 10s);  // against the 30 s transfer limit
    EXPECT_EQ(Comm->FailCount(), 2);
}

TEST_F(Comm64Port, BaudRateIsStoredWhileClosedAndAppliedAtOnceWhileOpen) {
    Comm->SetBaudRate(TBaudRate::cbr19200);
    EXPECT_EQ(Comm->BaudRate(), TBaudRate::cbr19200);
    termios Settings = Pty.TerminalSettings();
    // The settings are read from the terminal itself, not from the component, so this shows that
    // the stored rate has not reached the device before Connect.
    EXPECT_NE(::cfgetospeed(&Settings), B19200);

    ASSERT_TRUE(Comm->Connect());
    Settings = Pty.TerminalSettings();
    EXPECT_EQ(::cfgetospeed(&Settings), B19200);
    EXPECT_EQ(Settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(Settings.c_cflag & (PARENB | CSTOPB), 0u);

    Comm->SetBaudRate(TBaudRate::cbr57600);
    Settings = Pty.TerminalSettings();
    EXPECT_EQ(::cfgetospeed(&Settings), B57600);
    // Repeated after the rate change, since applying one setting must not disturb the character
    // format that Connect put in place.
    EXPECT_EQ(Settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(Settings.c_cflag & (PARENB | CSTOPB), 0u);

    // A pseudo-terminal forces 8 bits without parity, but keeps the stop bits.
    Comm->SetStopbits(TStopbits::sb2_0);
    Settings = Pty.TerminalSettings();
    EXPECT_EQ(Settings.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
    EXPECT_EQ(::cfgetospeed(&Settings), B57600);
}

TEST_F(Comm64Port, ModemLinesOfAPseudoTerminalAreNotAvailable) {
    ASSERT_TRUE(Comm->Connect());
    EXPECT_FALSE(Comm->SetDTR(true));
    EXPECT_FALSE(Comm->SetRTS(true));
    // A refused modem line is reported only through the return value; it does not cost the
    // connection.
    EXPECT_TRUE(Comm->Connected());
}

// Spoil gives the closed component one setting that Connect cannot apply.
struct TRefusedSetupRow {
    const char* Name;
    std::function<void(TComm64&)> Spoil;
};

void PrintTo(const TRefusedSetupRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class Comm64Setup : public CommFixture, public ::testing::WithParamInterface<TRefusedSetupRow> {};

TEST_P(Comm64Setup, AConnectThatFailsAfterTheOpenLeavesThePortFree) {
    GetParam().Spoil(*Comm);
    EXPECT_FALSE(Comm->Connect());
    EXPECT_FALSE(Comm->Connected());
    EXPECT_EQ(Comm->LastError().Code, TSerialErrorCode::BadSettings);
    Comm->Disconnect();  // nothing to stop
    TComm64 Other(Ui);
    Other.DeviceName = Pty.TerminalPath();
    // Succeeds only if the failed Connect gave the terminal back; a port still held would be
    // refused as Busy.
    EXPECT_TRUE(Other.Connect());
}

// Termios character sizes run from CS5 to CS8, so four data bits cannot be set, although TDatabits
// has a value for them.
INSTANTIATE_TEST_SUITE_P(
    Rows, Comm64Setup,
    ::testing::Values(TRefusedSetupRow{"negative_queue", [](TComm64& C) { C.ReadBufferSize = -1; }},
                      TRefusedSetupRow{"four_data_bits",
                                       [](TComm64& C) { C.SetDatabits(TDatabits::da4); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace zov::test
