// DTR and RTS on the port that Next opens. A pseudo-terminal has no modem lines: the
// modem-line shim, preloaded into this program by CTest, keeps them as a device's port
// would (one set of lines for every pseudo-terminal).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include "app/run_driver.h"
#include "handover/main_queue.h"
#include "support/pty_pair.h"
#include "support/scripted_dialogs.h"

namespace zov {
namespace {

class ModemLines {
  public:
    explicit ModemLines(const std::string& Path) : FFd(::open(Path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~ModemLines() { ::close(FFd); }
    bool Lower() {
        int both = TIOCM_DTR | TIOCM_RTS;
        return ::ioctl(FFd, TIOCMBIC, &both) == 0;
    }
    int Raised() const {
        int lines = 0;
        return ::ioctl(FFd, TIOCMGET, &lines) == 0 ? lines & (TIOCM_DTR | TIOCM_RTS) : -1;
    }

  private:
    int FFd;
};

struct TLinesCase {
    const char* name;
    bool portOpens;
    int raised;
    // Its name in the test output, in place of the bytes of the object.
    friend void PrintTo(const TLinesCase& Row, std::ostream* Os) { *Os << Row.name; }
};

class NextInPortSelect : public ::testing::TestWithParam<TLinesCase> {};

TEST_P(NextInPortSelect, RaisesDtrAndRtsOnlyOnAnOpenedPort) {
    test::TPtyPair pty;
    ModemLines lines(pty.TerminalPath());
    ASSERT_TRUE(lines.Lower()) << "run without the modem-line shim";
    ASSERT_EQ(lines.Raised(), 0);

    TMainQueue ui;
    TFlashRun run{ui, "205", 1};
    TComm64 comm{ui};
    test::TScriptedDialogs dialogs;
    TRunDriver driver{run, comm, dialogs, "2.05"};
    run.SetState(ssPortSelect);
    EXPECT_EQ(driver.NextOpenPort(GetParam().portOpens ? pty.TerminalPath() : "---"),
              GetParam().portOpens);
    EXPECT_EQ(lines.Raised(), GetParam().raised);
    comm.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Ports, NextInPortSelect,
                         ::testing::Values(TLinesCase{"Opens", true, TIOCM_DTR | TIOCM_RTS},
                                           TLinesCase{"DoesNotOpen", false, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zov
