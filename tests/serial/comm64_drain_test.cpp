// A write whose bytes were all taken but never leave the port: the held-output shim,
// preloaded into this program by CTest, keeps one byte in every pseudo-terminal's output
// queue.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "comm_fixture.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;
using TBytes = std::vector<std::uint8_t>;

class Comm64Drain : public CommFixture {
  protected:
    void SetUp() override {
        const int Fd = ::open(Pty.TerminalPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int Queued = 0;
        const int R = ::ioctl(Fd, TIOCOUTQ, &Queued);
        ::close(Fd);
        ASSERT_EQ(R, 0);
        ASSERT_EQ(Queued, 1) << "run without the held-output shim";
        ASSERT_TRUE(Comm->Connect());
    }
};

TEST_F(Comm64Drain, ACompleteWriteThatNeverDrainsFailsAtCommTimeout) {
    LimitTransfers(200);
    const TBytes Frame = {1, 2, 3};
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Comm->WriteBytes(Frame.data(), 3), -1);
    EXPECT_GE(Since(Start), 150ms);  // the limit, counted in whole milliseconds
    EXPECT_LT(Since(Start), 10s);
    EXPECT_EQ(Comm->FailCount(), 1);
    EXPECT_EQ(Pty.Receive(3, 5s), Frame);  // the bytes did go: only the drain failed
}

TEST_F(Comm64Drain, ADisconnectFromAnotherThreadEndsTheDrainAtOnce) {
    LimitTransfers(30000);
    const TBytes Frame = {1, 2, 3};
    std::int32_t Result = 0;
    std::chrono::milliseconds Took{};
    EXPECT_TRUE(
        DisconnectWhileWaiting([&] { return Comm->WriteBytes(Frame.data(), 3); }, Result, Took));
    EXPECT_LT(Took, 10s);  // against the 30 s transfer limit
    EXPECT_EQ(Result, -1);
}

}  // namespace
}  // namespace zov::test
