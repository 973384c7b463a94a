// Why a port cannot be taken, seen by an ordinary user's program (uid 65534 when the tests
// run as root, who passes the exclusive-use mark): another program holds it, a killed
// program left the mark, or the user lacks the permission.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "handover/main_queue.h"
#include "serial/comm64.h"
#include "support/pty_pair.h"

namespace zov::test {
namespace {

struct TAttempt {
    bool Connected = false;
    TSerialErrorCode Code = TSerialErrorCode::None;
    std::string Text;
};

void BecomeOrdinaryUser() {
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(99);
        }
    }
}

// Connect in a child process, so that its user and its death are its own.
TAttempt ConnectInChild(const std::string& Path, bool AsOrdinaryUser) {
    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (AsOrdinaryUser) {
            BecomeOrdinaryUser();
        }
        TMainQueue ui;
        TComm64 comm(ui);
        comm.DeviceName = Path;
        const bool connected = comm.Connect();
        const TSerialError error = comm.LastError();
        const std::string message = std::string(1, connected ? '1' : '0') +
                                    static_cast<char>('A' + static_cast<int>(error.Code)) +
                                    error.Text;
        [[maybe_unused]] const auto written = ::write(report[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    TAttempt attempt;
    if (message.size() < 2) {
        ADD_FAILURE() << "the child reported nothing, status " << status;
        return attempt;
    }
    attempt.Connected = message[0] == '1';
    attempt.Code = static_cast<TSerialErrorCode>(message[1] - 'A');
    attempt.Text = message.substr(2);
    return attempt;
}

// A program that takes the port and keeps it until it is told to go, or is killed.
class THolder {
  public:
    explicit THolder(const std::string& Path) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(FRelease), 0);
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            ::close(FRelease[1]);
            TMainQueue ui;
            TComm64 comm(ui);
            comm.DeviceName = Path;
            const char taken = comm.Connect() ? '1' : '0';
            [[maybe_unused]] const auto written = ::write(ready[1], &taken, 1);
            char ignored;
            [[maybe_unused]] const auto read = ::read(FRelease[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(FRelease[0]);
        char taken = '0';
        EXPECT_EQ(::read(ready[0], &taken, 1), 1);
        EXPECT_EQ(taken, '1') << "the holder could not take " << Path;
        ::close(ready[0]);
    }
    ~THolder() {
        ::close(FRelease[1]);
        Wait();
    }
    pid_t Pid() const { return FPid; }
    void Kill() {
        ::kill(FPid, SIGKILL);
        Wait();
    }

  private:
    void Wait() {
        if (FPid > 0) {
            ::waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }
    pid_t FPid = -1;
    int FRelease[2] = {-1, -1};
};

class PortRefusal : public ::testing::Test {
  protected:
    // The ordinary user may open the terminal as far as its mode goes.
    void SetUp() override { ASSERT_EQ(::chmod(Pty.TerminalPath().c_str(), 0666), 0); }

    TPtyPair Pty;
};

TEST_F(PortRefusal, APortHeldByAnotherProgramNamesIt) {
    THolder holder(Pty.TerminalPath());
    for (const bool ordinary : {true, false}) {
        const TAttempt attempt = ConnectInChild(Pty.TerminalPath(), ordinary);
        EXPECT_FALSE(attempt.Connected);
        EXPECT_EQ(attempt.Code, TSerialErrorCode::Busy) << attempt.Text;
        EXPECT_NE(attempt.Text.find(Pty.TerminalPath() + " is in use by "), std::string::npos)
            << attempt.Text;
        EXPECT_NE(attempt.Text.find(" (pid " + std::to_string(holder.Pid()) + ")"),
                  std::string::npos)
            << attempt.Text;
    }
}

// The errno of a plain open by an ordinary user, as a terminal program that relies on the
// exclusive-use mark alone would meet it; 0 when the open succeeds.
int PlainOpenErrorInChild(const std::string& Path) {
    const pid_t child = ::fork();
    if (child == 0) {
        BecomeOrdinaryUser();
        const int fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A refused second program (root passes the mark and is stopped by the lock) must leave
// the holder's mark alone: programs that rely on it stay out while the holder runs.
TEST_F(PortRefusal, ARefusedProgramLeavesTheHoldersMarkInPlace) {
    THolder holder(Pty.TerminalPath());
    ASSERT_EQ(PlainOpenErrorInChild(Pty.TerminalPath()), EBUSY);
    EXPECT_FALSE(ConnectInChild(Pty.TerminalPath(), false).Connected);
    EXPECT_EQ(PlainOpenErrorInChild(Pty.TerminalPath()), EBUSY);
}

TEST_F(PortRefusal, AMarkLeftByAKilledProgramIsToldApart) {
    THolder holder(Pty.TerminalPath());
    holder.Kill();
    const TAttempt attempt = ConnectInChild(Pty.TerminalPath(), true);
    EXPECT_FALSE(attempt.Connected);
    EXPECT_EQ(attempt.Code, TSerialErrorCode::ExclusiveLeftOver) << attempt.Text;
    EXPECT_NE(attempt.Text.find(Pty.TerminalPath() +
                                " is marked for exclusive use, but no program holds it"),
              std::string::npos)
        << attempt.Text;
}

struct TAccessCase {
    const char* name;
    const char* group;  // given to the terminal, or nullptr to leave it
    mode_t mode;
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
};

class NoPermission : public PortRefusal, public ::testing::WithParamInterface<TAccessCase> {};

// Joining the port's group is advised only where the group may use the port; the user's
// own name goes into the command to copy.
TEST_P(NoPermission, SaysHowToGetIt) {
    const TAccessCase& c = GetParam();
    if (c.group != nullptr) {
        const group* owner = ::getgrnam(c.group);
        ASSERT_NE(owner, nullptr) << c.group;
        if (::geteuid() != 0) {
            GTEST_SKIP() << "giving the terminal to another group needs root";
        }
        ASSERT_EQ(::chown(Pty.TerminalPath().c_str(), 0, owner->gr_gid), 0);
    }
    ASSERT_EQ(::chmod(Pty.TerminalPath().c_str(), c.mode), 0);
    const TAttempt attempt = ConnectInChild(Pty.TerminalPath(), true);
    EXPECT_FALSE(attempt.Connected);
    EXPECT_EQ(attempt.Code, TSerialErrorCode::AccessDenied) << attempt.Text;
    for (const std::string& piece : c.said) {
        EXPECT_NE(attempt.Text.find(piece), std::string::npos) << piece << ": " << attempt.Text;
    }
    for (const std::string& piece : c.unsaid) {
        EXPECT_EQ(attempt.Text.find(piece), std::string::npos) << piece << ": " << attempt.Text;
    }
}

const std::string kUser = ::geteuid() == 0 ? "nobody" : "";

INSTANTIATE_TEST_SUITE_P(
    Cases, NoPermission,
    ::testing::Values(TAccessCase{"GroupDialout",
                                  "dialout",
                                  0660,
                                  {"no permission to open ", "(group dialout)",
                                   "sudo usermod -aG dialout " + kUser, "log in again"},
                                  {"USER"}},
                      // Root's pseudo-terminal: no group can help.
                      TAccessCase{
                          "OwnerOnly",
                          "root",
                          0600,
                          {"no permission to open ", ": it belongs to root (group root, mode 0600)",
                           "joining a group does not help", "run the program as root"},
                          {"add the user to that group", "usermod", "USER"}},
                      TAccessCase{"NobodyAtAll",
                                  nullptr,
                                  0,
                                  {"mode 0000", "joining a group does not help"},
                                  {"add the user to that group", "usermod", "USER"}}),
    [](const auto& row) { return std::string(row.param.name); });

// A terminal program of another user that set the mark without our lock: an ordinary
// user cannot see it, so the refusal must not say that a killed program left the mark.
TEST_F(PortRefusal, AMarkOfALiveProgramOfAnotherUserIsNotCalledLeftOver) {
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(Pty.TerminalPath().c_str(), O_RDWR | O_NOCTTY);
        const char taken = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? '1' : '0';
        [[maybe_unused]] const auto written = ::write(ready[1], &taken, 1);
        char ignored;
        [[maybe_unused]] const auto read = ::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char taken = '0';
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, '1');
    const TAttempt attempt = ConnectInChild(Pty.TerminalPath(), true);
    ::close(release[1]);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(attempt.Connected);
    if (::geteuid() == 0) {
        // Root's program is out of the ordinary user's sight.
        EXPECT_NE(attempt.Text.find("no program holds it that this user can see: a program of "
                                    "another user may hold it, or a program that was killed"),
                  std::string::npos)
            << attempt.Text;
    }
    EXPECT_EQ(attempt.Text.find("no program holds it:"), std::string::npos) << attempt.Text;
}

// Waits until process Pid has Path open as its standard input; bounded generously.
bool HasOpenAsInput(pid_t Pid, const std::string& Path) {
    const std::string fd = "/proc/" + std::to_string(Pid) + "/fd/0";
    const std::string comm = "/proc/" + std::to_string(Pid) + "/comm";
    for (int i = 0; i < 2000; ++i) {
        char target[256] = {};
        std::string name;
        std::ifstream(comm) >> name;
        if (::readlink(fd.c_str(), target, sizeof target - 1) > 0 && target == Path &&
            name == "sleep") {
            return true;
        }
        ::usleep(5000);
    }
    return false;
}

// "sleep 30 < PORT": a program that opened the port without the mark is named, and no
// frame is written beside it; once it has gone, the port opens.
TEST_F(PortRefusal, APortOpenInAnotherProgramWithoutTheMarkIsRefusedNamingIt) {
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        const int fd = ::open(Pty.TerminalPath().c_str(), O_RDONLY | O_NOCTTY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) {
            ::_exit(126);
        }
        ::close_range(3, ~0U, 0);  // not the test's end of the pseudo-terminal
        ::execlp("sleep", "sleep", "30", nullptr);
        ::_exit(127);
    }
    ASSERT_TRUE(HasOpenAsInput(sleeper, Pty.TerminalPath()));
    const TAttempt refused = ConnectInChild(Pty.TerminalPath(), false);
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
    EXPECT_FALSE(refused.Connected);
    EXPECT_EQ(refused.Code, TSerialErrorCode::Busy) << refused.Text;
    EXPECT_EQ(refused.Text, Pty.TerminalPath() + " is in use by sleep (pid " +
                                std::to_string(sleeper) +
                                "), which opened it without taking it for itself: close that "
                                "program first, as frames of two programs would mix on the line");
    EXPECT_TRUE(ConnectInChild(Pty.TerminalPath(), false).Connected);
}

}  // namespace
}  // namespace zov::test
