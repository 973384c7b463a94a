// Linux backend of the serial component: terminals opened non-blocking, waits done with
// poll so that the wait limits hold and a closing port wakes every waiter.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>

#include "serial/port_link_linux.h"
#include "serial/port_refusal.h"

namespace zov {

namespace {

using TSteadyClock = std::chrono::steady_clock;

// How often a write looks whether its bytes have left the port.
constexpr int kDrainLookPeriodMs = 2;

int MillisecondsUntil(TSteadyClock::time_point Deadline) {
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TSteadyClock::now())
            .count();
    if (Left <= 0) {
        return 0;
    }
    // Round up so that a wait never ends just before its deadline.
    return static_cast<int>(std::min<long long>(Left + 1, 1 << 30));
}

int OpenTerminal(const std::string& Path, TSerialError& Error) {
    const int Fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        Error = MapSystemError(errno, "open " + Path);
        return -1;
    }
    // A name typed by a user must never lead to frames written into a file.
    if (!::isatty(Fd)) {
        Error = {TSerialErrorCode::NotATerminal, Path + " is not a serial line"};
        ::close(Fd);
        return -1;
    }
    return Fd;
}

bool TakeExclusively(int Fd, const std::string& Path, TSerialError& Error) {
    // TIOCEXCL does not stop a second program run as root; the lock does. The lock comes
    // first: a program refused by it must not touch the flag, which is its holder's.
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        Error = MapSystemError(errno, "lock " + Path);
        return false;
    }
#ifdef TIOCEXCL
    if (::ioctl(Fd, TIOCEXCL) != 0) {
        Error = MapSystemError(errno, "TIOCEXCL " + Path);
        ::flock(Fd, LOCK_UN);
        return false;
    }
#endif
    return true;
}

// Both are released before closing: the exclusive flag stays on a terminal that another
// program still holds open.
void ReleaseExclusive(int Fd) {
    ::flock(Fd, LOCK_UN);
#ifdef TIOCNXCL
    ::ioctl(Fd, TIOCNXCL);
#endif
}

// The terminal speeds of TBaudRate, by ordinal.
constexpr speed_t kSpeeds[] = {B110,   B300,   B1200,   B2400,   B4800,   B9600,   B19200,
                               B38400, B57600, B115200, B230400, B460800, B500000, B921600};

speed_t SpeedOf(TBaudRate Value) {
    return kSpeeds[static_cast<std::size_t>(Value)];
}

void PutBaudRate(termios& Settings, TBaudRate Value) {
    ::cfsetispeed(&Settings, SpeedOf(Value));
    ::cfsetospeed(&Settings, SpeedOf(Value));
}

bool PutParity(termios& Settings, TParity Value) {
    Settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
#ifdef CMSPAR
    Settings.c_cflag &= ~static_cast<tcflag_t>(CMSPAR);
#endif
    switch (Value) {
        case TParity::paNone:
            return true;
        case TParity::paOdd:
            Settings.c_cflag |= PARENB | PARODD;
            return true;
        case TParity::paEven:
            Settings.c_cflag |= PARENB;
            return true;
#ifdef CMSPAR
        case TParity::paMark:
            Settings.c_cflag |= PARENB | PARODD | CMSPAR;
            return true;
        case TParity::paSpace:
            Settings.c_cflag |= PARENB | CMSPAR;
            return true;
#endif
        default:
            return false;
    }
}

void PutStopbits(termios& Settings, TStopbits Value) {
    // CSTOPB gives 1.5 stop bits with 5-bit characters, as the UARTs do.
    if (Value == TStopbits::sb1_0) {
        Settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    } else {
        Settings.c_cflag |= CSTOPB;
    }
}

bool PutDatabits(termios& Settings, TDatabits Value) {
    tcflag_t Size = CS8;
    switch (Value) {
        case TDatabits::da4:
            return false;  // no terminal interface offers 4-bit characters
        case TDatabits::da5:
            Size = CS5;
            break;
        case TDatabits::da6:
            Size = CS6;
            break;
        case TDatabits::da7:
            Size = CS7;
            break;
        case TDatabits::da8:
            Size = CS8;
            break;
    }
    Settings.c_cflag = (Settings.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | Size;
    return true;
}

// Bits a second of a terminal speed; 0 for one outside the component's rates.
std::int64_t BitsPerSecond(speed_t Speed) {
    for (std::size_t I = 0; I < std::size(kSpeeds); ++I) {
        if (kSpeeds[I] == Speed) {
            return BaudRateValues[I];
        }
    }
    return 0;
}

// One character's time at Settings: start bit, data bits, parity, stop bits (1.5 with five
// data bits and CSTOPB), counted in half bits.
std::chrono::nanoseconds CharacterTimeOf(const termios& Settings) {
    const std::int64_t Rate = BitsPerSecond(::cfgetospeed(&Settings));
    if (Rate == 0) {
        return std::chrono::nanoseconds(0);
    }
    const tcflag_t Size = Settings.c_cflag & CSIZE;
    const std::int64_t Data = Size == CS5 ? 5 : Size == CS6 ? 6 : Size == CS7 ? 7 : 8;
    const std::int64_t Parity = (Settings.c_cflag & PARENB) ? 1 : 0;
    const std::int64_t StopHalves = !(Settings.c_cflag & CSTOPB) ? 2 : Data == 5 ? 3 : 4;
    const std::int64_t Halves = 2 * (1 + Data + Parity) + StopHalves;
    return std::chrono::nanoseconds(Halves * 1'000'000'000 / (2 * Rate));
}

// Keeps the line's pace for the drain; a device without modem lines has no line to pace.
void NoteLineTime(TPortLink& Link, const termios& Settings) {
    const bool HasLine = ReadModemLines(Link.Fd()).has_value();
    Link.SetCharacterTime(HasLine ? CharacterTimeOf(Settings) : std::chrono::nanoseconds(0));
}

// Reads the settings, lets Change alter them and writes them back.
bool Rewrite(TPortLink& Link, const std::function<bool(termios&)>& Change) {
    TPortUse Use(Link);
    if (!Use) {
        return false;
    }
    termios Settings{};
    if (::tcgetattr(Link.Fd(), &Settings) != 0 || !Change(Settings) ||
        ::tcsetattr(Link.Fd(), TCSANOW, &Settings) != 0) {
        return false;
    }
    NoteLineTime(Link, Settings);
    return true;
}

// Waits for Fd to be ready for Events, or for the link to be woken for closing.
// 1: ready, 0: time limit, -1: closing, hang-up or failure.
int WaitReady(TPortLink& Link, short Events, int TimeoutMs) {
    for (;;) {
        pollfd Fds[2] = {{Link.Fd(), Events, 0}, {Link.WakeFd(), POLLIN, 0}};
        int R = 0;
        {
            const TWaitMark Waiting(Link);
            R = ::poll(Fds, 2, TimeoutMs);
        }
        if (R < 0 && errno == EINTR) {
            continue;
        }
        if (R < 0 || (Fds[1].revents & POLLIN)) {
            return -1;
        }
        if (R == 0) {
            return 0;
        }
        // The caller found nothing to move before waiting, so a hung-up line that poll
        // calls ready has nothing more to give.
        if (Fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return -1;
        }
        return (Fds[0].revents & Events) ? 1 : -1;
    }
}

// The drain's last look at the transmitter comes this long after the frame's own time on
// the line: the stop bits of its last characters and the driver's own delay.
constexpr int kShiftRegisterMarginCharacters = 2;
constexpr auto kShiftRegisterMargin = std::chrono::milliseconds(2);

// Whether the transmitter still shifts out bytes that have left the queue; empty when the
// driver does not tell (a pseudo-terminal, most USB adapters but FTDI's).
std::optional<bool> ShiftRegisterBusy([[maybe_unused]] int Fd) {
#if defined(TIOCSERGETLSR) && defined(TIOCSER_TEMT)
    unsigned int Lsr = 0;
    if (::ioctl(Fd, TIOCSERGETLSR, &Lsr) == 0) {
        return (Lsr & TIOCSER_TEMT) == 0;
    }
#endif
    return std::nullopt;
}

// Waits until the output queue and the transmitter are empty. The transmitter's flag is a
// hint: adapters and emulations misreport it, and some drivers have none. Once the queue is
// empty the wait for it ends when the frame has had its time on the line (counted from the
// write's start, or from the queue's emptying when that came later) and a margin.
bool WaitDrained(TPortLink& Link, TSteadyClock::time_point Started, std::int32_t Count,
                 TSteadyClock::time_point Deadline) {
    const int Fd = Link.Fd();
    const auto Character = Link.CharacterTime();
    std::optional<TSteadyClock::time_point> LineDone;
    for (;;) {
        int Queued = 0;
        if (::ioctl(Fd, TIOCOUTQ, &Queued) != 0) {
            Queued = 0;  // no queue count: the write itself is all we can tell
        }
        if (Queued == 0) {
            const auto Busy = ShiftRegisterBusy(Fd);
            if (Busy == false || Character.count() == 0) {
                return true;  // no line of its own: nothing more is on its way
            }
            if (!LineDone) {
                const auto Frame = std::chrono::duration_cast<TSteadyClock::duration>(
                    Character * (Count + kShiftRegisterMarginCharacters));
                LineDone = std::max(Started + Frame, TSteadyClock::now()) + kShiftRegisterMargin;
            }
            if (TSteadyClock::now() >= *LineDone) {
                return true;
            }
        }
        auto Until = Deadline;
        if (LineDone) {
            Until = std::min(Until, *LineDone);
        }
        const int Left = MillisecondsUntil(Until);
        if (Left == 0 && Until == Deadline) {
            return false;
        }
        pollfd Wake = {Link.WakeFd(), POLLIN, 0};
        int R = 0;
        {
            const TWaitMark Waiting(Link);
            R = ::poll(&Wake, 1, std::min(Left, kDrainLookPeriodMs));
        }
        if (R > 0) {
            return false;  // closing
        }
    }
}

}  // namespace

// ---- the link ----

TPortLink::TPortLink(int Fd, int WakeFd)
    : TLinkBase([this] { CloseDescriptor(); }, [this] { WakeWaiters(); }),
      FFd(Fd),
      FWakeFd(WakeFd) {}

TPortLink::~TPortLink() {
    CloseWhileMembersLive();
    ::close(FWakeFd);
}

void TPortLink::WakeWaiters() {
    const std::uint64_t One = 1;
    // The descriptor stays readable from now on: every present and later wait ends at once.
    [[maybe_unused]] const auto Written = ::write(FWakeFd, &One, sizeof One);
}

void TPortLink::CloseDescriptor() {
    // Bytes still queued for sending would hold close() up to the driver's closing wait.
    // Bytes of a completed write are left alone: on a pseudo-terminal they may not have
    // reached the other side yet, and flushing would take the last frame back.
    int Queued = 0;
    const bool OutputQueued = ::ioctl(FFd, TIOCOUTQ, &Queued) == 0 && Queued > 0;
    ::tcflush(FFd, OutputQueued ? TCIOFLUSH : TCIFLUSH);
    ReleaseExclusive(FFd);
    ::close(FFd);
}

std::int32_t TPortLink::TakeErrorFlags(const std::optional<TLineCounters>& Now) {
    std::lock_guard Lock(FCountersMutex);
    std::int32_t Flags = 0;
    if (Now && FReportedCounters) {
        Flags = ErrorFlagsBetween(*FReportedCounters, *Now);
    }
    if (Now) {
        FReportedCounters = Now;
    }
    return Flags;
}

// ---- samples ----

std::optional<std::uint32_t> ReadModemLines(int Fd) {
    int Status = 0;
    if (::ioctl(Fd, TIOCMGET, &Status) != 0) {
        return std::nullopt;  // ENOTTY or EINVAL: a device without modem lines
    }
    std::uint32_t Lines = 0;
    if (Status & TIOCM_CTS) {
        Lines |= kLineCts;
    }
    if (Status & TIOCM_DSR) {
        Lines |= kLineDsr;
    }
    if (Status & TIOCM_RNG) {
        Lines |= kLineRing;
    }
    if (Status & TIOCM_CAR) {
        Lines |= kLineDcd;
    }
    return Lines;
}

std::optional<TLineCounters> ReadLineCounters([[maybe_unused]] int Fd) {
#ifdef TIOCGICOUNT
    serial_icounter_struct Counts{};
    if (::ioctl(Fd, TIOCGICOUNT, &Counts) != 0) {
        return std::nullopt;
    }
    TLineCounters Counters;
    Counters.Breaks = static_cast<std::uint32_t>(Counts.brk);
    Counters.Frame = static_cast<std::uint32_t>(Counts.frame);
    Counters.Overrun = static_cast<std::uint32_t>(Counts.overrun);
    Counters.Parity = static_cast<std::uint32_t>(Counts.parity);
    Counters.BufferOverrun = static_cast<std::uint32_t>(Counts.buf_overrun);
    return Counters;
#else
    return std::nullopt;
#endif
}

std::int32_t BytesWaiting(int Fd) {
    int Count = 0;
    if (::ioctl(Fd, FIONREAD, &Count) != 0 || Count < 0) {
        return 0;
    }
    return Count;
}

// ---- operations ----

TPortLinkPtr OpenPortLink(const std::string& Name, const TLinkIntervals& Intervals,
                          TSerialError& Error) {
    if (Name.empty()) {
        Error = {TSerialErrorCode::NotFound, "no port name"};
        return nullptr;
    }
    std::string Path = Name;
    int Fd = OpenTerminal(Path, Error);
    // The counterpart of the "\\.\" retry: a bare device name such as ttyUSB0 or pts/3.
    if (Fd < 0 && Name.front() != '/') {
        TSerialError RetryError;
        Path = "/dev/" + Name;
        Fd = OpenTerminal(Path, RetryError);
        if (Fd < 0 && RetryError.Code != TSerialErrorCode::NotFound) {
            Error = RetryError;
        }
    }
    if (Fd < 0) {
        Error = ExplainPortRefusal(Error, Path, false);
        return nullptr;
    }
    if (!TakeExclusively(Fd, Path, Error)) {
        ::close(Fd);
        Error = ExplainPortRefusal(Error, Path, true);
        return nullptr;
    }
    // The mark keeps out only those who come later: one who opened the port before it
    // would write beside us, as the share mode of other systems never lets happen.
    if (const auto Shared = SharedPortRefusal(Path)) {
        Error = *Shared;
        ReleaseExclusive(Fd);
        ::close(Fd);
        return nullptr;
    }
    const int WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (WakeFd < 0) {
        Error = MapSystemError(errno, "eventfd");
        ReleaseExclusive(Fd);
        ::close(Fd);
        return nullptr;
    }
    auto Link = std::make_shared<TPortLink>(Fd, WakeFd);
    Link->Intervals = Intervals;
    Link->TakeErrorFlags(ReadLineCounters(Fd));
    return Link;
}

// The kernel's queues have fixed sizes.
bool ConfigurePort(TPortLink& Link, const TLineSettings& Line, const TQueueSizes& /*Queues*/,
                   TSerialError& Error) {
    TPortUse Use(Link);
    if (!Use) {
        Error = {TSerialErrorCode::Io, "the port was closed"};
        return false;
    }
    termios Settings{};
    if (::tcgetattr(Link.Fd(), &Settings) != 0) {
        Error = MapSystemError(errno, "tcgetattr");
        return false;
    }
    ::cfmakeraw(&Settings);
    // Modem lines must not hold reads back, and software flow control would eat 0x11 and
    // 0x13 out of binary frames.
    Settings.c_cflag |= CLOCAL | CREAD;
    Settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    Settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    Settings.c_cc[VMIN] = 0;
    Settings.c_cc[VTIME] = 0;
    PutBaudRate(Settings, Line.BaudRate);
    PutStopbits(Settings, Line.Stopbits);
    if (!PutParity(Settings, Line.Parity) || !PutDatabits(Settings, Line.Databits)) {
        Error = {TSerialErrorCode::BadSettings, "the line settings are not supported"};
        return false;
    }
    if (::tcsetattr(Link.Fd(), TCSANOW, &Settings) != 0) {
        Error = MapSystemError(errno, "tcsetattr");
        return false;
    }
    NoteLineTime(Link, Settings);
    ::tcflush(Link.Fd(), TCIOFLUSH);
    return true;
}

bool ApplyBaudRate(TPortLink& Link, TBaudRate Value) {
    return Rewrite(Link, [&](termios& Settings) {
        PutBaudRate(Settings, Value);
        return true;
    });
}

bool ApplyParity(TPortLink& Link, TParity Value) {
    return Rewrite(Link, [&](termios& Settings) { return PutParity(Settings, Value); });
}

bool ApplyStopbits(TPortLink& Link, TStopbits Value) {
    return Rewrite(Link, [&](termios& Settings) {
        PutStopbits(Settings, Value);
        return true;
    });
}

bool ApplyDatabits(TPortLink& Link, TDatabits Value) {
    return Rewrite(Link, [&](termios& Settings) { return PutDatabits(Settings, Value); });
}

namespace {

std::int32_t ReadWhileHeld(TPortLink& Link, std::uint8_t* Dest, std::int32_t Count,
                           std::int32_t LimitMs) {
    const auto Deadline = TSteadyClock::now() + std::chrono::milliseconds(std::max(LimitMs, 0));
    std::int32_t Got = 0;
    for (;;) {
        const ssize_t R = ::read(Link.Fd(), Dest + Got, static_cast<std::size_t>(Count - Got));
        if (R > 0) {
            Got += static_cast<std::int32_t>(R);
            if (Got == Count) {
                return Got;
            }
            continue;
        }
        if (R < 0 && errno == EINTR) {
            continue;
        }
        if (R < 0 && errno != EAGAIN) {
            return Got > 0 ? Got : -1;  // hang-up: what arrived is still handed on
        }
        const int Left = MillisecondsUntil(Deadline);
        if (Left == 0) {
            return Got > 0 ? Got : -1;
        }
        const int Gap = static_cast<int>(Link.Intervals.ByteGap.count());
        const int Wait = Got > 0 ? std::min(Left, Gap) : Left;
        const int Ready = WaitReady(Link, POLLIN, Wait);
        if (Ready == 0 && Got > 0) {
            return Got;  // silence after the last byte
        }
        if (Ready < 0) {
            return Got > 0 ? Got : -1;
        }
    }
}

}  // namespace

std::int32_t ReadPort(TPortLink& Link, std::uint8_t* Dest, std::int32_t Count,
                      std::int32_t LimitMs) {
    TPortUse Use(Link);
    if (!Use) {
        return -1;
    }
    const std::int32_t Got = ReadWhileHeld(Link, Dest, Count, LimitMs);
    // Counted for the event thread: what a dispatch read, not what the queue suggests.
    if (Got > 0) {
        Link.CountTaken(Got);
    }
    return Got;
}

std::int32_t WritePort(TPortLink& Link, const std::uint8_t* Source, std::int32_t Count,
                       std::int32_t LimitMs) {
    TPortUse Use(Link);
    if (!Use) {
        return -1;
    }
    const auto Started = TSteadyClock::now();
    const auto Deadline = Started + std::chrono::milliseconds(std::max(LimitMs, 0));
    std::int32_t Sent = 0;
    while (Sent < Count) {
        const ssize_t R = ::write(Link.Fd(), Source + Sent, static_cast<std::size_t>(Count - Sent));
        if (R > 0) {
            Sent += static_cast<std::int32_t>(R);
            continue;
        }
        if (R < 0 && errno == EINTR) {
            continue;
        }
        if (R < 0 && errno != EAGAIN) {
            return -1;
        }
        const int Left = MillisecondsUntil(Deadline);
        if (Left == 0 || WaitReady(Link, POLLOUT, Left) <= 0) {
            return -1;  // as an overlapped write that did not complete in time
        }
    }
    return WaitDrained(Link, Started, Sent, Deadline) ? Sent : -1;
}

bool SetControlLine(TPortLink& Link, TControlLine Line, bool On) {
    TPortUse Use(Link);
    if (!Use) {
        return false;
    }
    int Bits = Line == TControlLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    return ::ioctl(Link.Fd(), On ? TIOCMBIS : TIOCMBIC, &Bits) == 0;
}

std::optional<TPortStatus> TakePortStatus(TPortLink& Link) {
    TPortUse Use(Link);
    if (!Use) {
        return std::nullopt;
    }
    TPortStatus Status;
    Status.BytesWaiting = BytesWaiting(Link.Fd());
    Status.Errors = Link.TakeErrorFlags(ReadLineCounters(Link.Fd()));
    Status.DsrHold = false;  // the terminal interface has no DSR output flow control
    return Status;
}

std::optional<bool> ClearToSend(TPortLink& Link) {
    TPortUse Use(Link);
    if (!Use) {
        return std::nullopt;
    }
    const auto Lines = ReadModemLines(Link.Fd());
    if (!Lines) {
        return std::nullopt;
    }
    return (*Lines & kLineCts) != 0;
}

}  // namespace zov
