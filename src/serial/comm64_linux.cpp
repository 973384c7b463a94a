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
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TSteadyClock::now())
            .count();
    if (left <= 0) {
        return 0;
    }
    // Round up so that a wait never ends just before its deadline.
    return static_cast<int>(std::min<long long>(left + 1, 1 << 30));
}

int OpenTerminal(const std::string& Path, TSerialError& Error) {
    const int fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Error = MapSystemError(errno, "open " + Path);
        return -1;
    }
    // A name typed by a user must never lead to frames written into a file.
    if (!::isatty(fd)) {
        Error = {TSerialErrorCode::NotATerminal, Path + " is not a serial line"};
        ::close(fd);
        return -1;
    }
    return fd;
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
    tcflag_t size = CS8;
    switch (Value) {
        case TDatabits::da4:
            return false;  // no terminal interface offers 4-bit characters
        case TDatabits::da5:
            size = CS5;
            break;
        case TDatabits::da6:
            size = CS6;
            break;
        case TDatabits::da7:
            size = CS7;
            break;
        case TDatabits::da8:
            size = CS8;
            break;
    }
    Settings.c_cflag = (Settings.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | size;
    return true;
}

// Bits a second of a terminal speed; 0 for one outside the component's rates.
std::int64_t BitsPerSecond(speed_t Speed) {
    for (std::size_t i = 0; i < std::size(kSpeeds); ++i) {
        if (kSpeeds[i] == Speed) {
            return BaudRateValues[i];
        }
    }
    return 0;
}

// One character's time at Settings. Two stop bits with five data bits (CSTOPB) are one
// and a half on the line, as the UARTs send them.
std::chrono::nanoseconds CharacterTimeOf(const termios& Settings) {
    const std::int64_t rate = BitsPerSecond(::cfgetospeed(&Settings));
    if (rate == 0) {
        return std::chrono::nanoseconds(0);
    }
    const tcflag_t size = Settings.c_cflag & CSIZE;
    TLineSettings line;
    line.Databits = size == CS5   ? TDatabits::da5
                    : size == CS6 ? TDatabits::da6
                    : size == CS7 ? TDatabits::da7
                                  : TDatabits::da8;
    line.Parity = (Settings.c_cflag & PARENB) ? TParity::paEven : TParity::paNone;
    line.Stopbits = !(Settings.c_cflag & CSTOPB)      ? TStopbits::sb1_0
                    : line.Databits == TDatabits::da5 ? TStopbits::sb1_5
                                                      : TStopbits::sb2_0;
    return std::chrono::nanoseconds(std::int64_t{HalfBitsPerByte(line)} * 1'000'000'000 /
                                    (2 * rate));
}

// Keeps the line's pace for the drain; a device without modem lines has no line to pace.
void NoteLineTime(TPortLink& Link, const termios& Settings) {
    const bool hasLine = ReadModemLines(Link.Fd()).has_value();
    Link.SetCharacterTime(hasLine ? CharacterTimeOf(Settings) : std::chrono::nanoseconds(0));
}

// Reads the settings, lets Change alter them and writes them back.
bool Rewrite(TPortLink& Link, const std::function<bool(termios&)>& Change) {
    TPortUse use(Link);
    if (!use) {
        return false;
    }
    termios settings{};
    if (::tcgetattr(Link.Fd(), &settings) != 0 || !Change(settings) ||
        ::tcsetattr(Link.Fd(), TCSANOW, &settings) != 0) {
        return false;
    }
    NoteLineTime(Link, settings);
    return true;
}

// Waits for Fd to be ready for Events, or for the link to be woken for closing.
// 1: ready, 0: time limit, -1: closing, hang-up or failure.
int WaitReady(TPortLink& Link, short Events, int TimeoutMs) {
    for (;;) {
        pollfd fds[2] = {{Link.Fd(), Events, 0}, {Link.WakeFd(), POLLIN, 0}};
        int r = 0;
        {
            const TWaitMark waiting(Link);
            r = ::poll(fds, 2, TimeoutMs);
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0 || (fds[1].revents & POLLIN)) {
            return -1;
        }
        if (r == 0) {
            return 0;
        }
        // The caller found nothing to move before waiting, so a hung-up line that poll
        // calls ready has nothing more to give.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return -1;
        }
        return (fds[0].revents & Events) ? 1 : -1;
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
    unsigned int lsr = 0;
    if (::ioctl(Fd, TIOCSERGETLSR, &lsr) == 0) {
        return (lsr & TIOCSER_TEMT) == 0;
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
    const int fd = Link.Fd();
    const auto character = Link.CharacterTime();
    std::optional<TSteadyClock::time_point> lineDone;
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0) {
            queued = 0;  // no queue count: the write itself is all we can tell
        }
        if (queued == 0) {
            // A device with no line of its own has nothing more on its way (and no flag
            // worth asking for); otherwise the transmitter's flag may say it is empty.
            if (character.count() == 0 || ShiftRegisterBusy(fd) == false) {
                return true;
            }
            if (!lineDone) {
                const auto frame = std::chrono::duration_cast<TSteadyClock::duration>(
                    character * (Count + kShiftRegisterMarginCharacters));
                lineDone = std::max(Started + frame, TSteadyClock::now()) + kShiftRegisterMargin;
            }
            if (TSteadyClock::now() >= *lineDone) {
                return true;
            }
        }
        auto until = Deadline;
        if (lineDone) {
            until = std::min(until, *lineDone);
        }
        const int left = MillisecondsUntil(until);
        if (left == 0 && until == Deadline) {
            return false;
        }
        pollfd wake = {Link.WakeFd(), POLLIN, 0};
        int r = 0;
        {
            const TWaitMark waiting(Link);
            r = ::poll(&wake, 1, std::min(left, kDrainLookPeriodMs));
        }
        if (r > 0) {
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
    const std::uint64_t one = 1;
    // The descriptor stays readable from now on: every present and later wait ends at once.
    [[maybe_unused]] const auto written = ::write(FWakeFd, &one, sizeof one);
}

void TPortLink::CloseDescriptor() {
    // Bytes still queued for sending would hold close() up to the driver's closing wait.
    // Bytes of a completed write are left alone: on a pseudo-terminal they may not have
    // reached the other side yet, and flushing would take the last frame back.
    int queued = 0;
    const bool outputQueued = ::ioctl(FFd, TIOCOUTQ, &queued) == 0 && queued > 0;
    ::tcflush(FFd, outputQueued ? TCIOFLUSH : TCIFLUSH);
    ReleaseExclusive(FFd);
    ::close(FFd);
}

std::int32_t TPortLink::TakeErrorFlags(const std::optional<TLineCounters>& Now) {
    std::lock_guard lock(FCountersMutex);
    std::int32_t flags = 0;
    if (Now && FReportedCounters) {
        flags = ErrorFlagsBetween(*FReportedCounters, *Now);
    }
    if (Now) {
        FReportedCounters = Now;
    }
    return flags;
}

// ---- samples ----

std::optional<std::uint32_t> ReadModemLines(int Fd) {
    int status = 0;
    if (::ioctl(Fd, TIOCMGET, &status) != 0) {
        return std::nullopt;  // ENOTTY or EINVAL: a device without modem lines
    }
    std::uint32_t lines = 0;
    if (status & TIOCM_CTS) {
        lines |= kLineCts;
    }
    if (status & TIOCM_DSR) {
        lines |= kLineDsr;
    }
    if (status & TIOCM_RNG) {
        lines |= kLineRing;
    }
    if (status & TIOCM_CAR) {
        lines |= kLineDcd;
    }
    return lines;
}

std::optional<TLineCounters> ReadLineCounters([[maybe_unused]] int Fd) {
#ifdef TIOCGICOUNT
    serial_icounter_struct counts{};
    if (::ioctl(Fd, TIOCGICOUNT, &counts) != 0) {
        return std::nullopt;
    }
    TLineCounters counters;
    counters.Breaks = static_cast<std::uint32_t>(counts.brk);
    counters.Frame = static_cast<std::uint32_t>(counts.frame);
    counters.Overrun = static_cast<std::uint32_t>(counts.overrun);
    counters.Parity = static_cast<std::uint32_t>(counts.parity);
    counters.BufferOverrun = static_cast<std::uint32_t>(counts.buf_overrun);
    return counters;
#else
    return std::nullopt;
#endif
}

std::int32_t BytesWaiting(int Fd) {
    int count = 0;
    if (::ioctl(Fd, FIONREAD, &count) != 0 || count < 0) {
        return 0;
    }
    return count;
}

// ---- operations ----

TPortLinkPtr OpenPortLink(const std::string& Name, const TLinkIntervals& Intervals,
                          TSerialError& Error) {
    if (Name.empty()) {
        Error = {TSerialErrorCode::NotFound, "no port name"};
        return nullptr;
    }
    std::string path = Name;
    int fd = OpenTerminal(path, Error);
    // The counterpart of the "\\.\" retry: a bare device name such as ttyUSB0 or pts/3.
    if (fd < 0 && Name.front() != '/') {
        TSerialError retryError;
        path = "/dev/" + Name;
        fd = OpenTerminal(path, retryError);
        if (fd < 0 && retryError.Code != TSerialErrorCode::NotFound) {
            Error = retryError;
        }
    }
    if (fd < 0) {
        Error = ExplainPortRefusal(Error, path, false);
        return nullptr;
    }
    if (!TakeExclusively(fd, path, Error)) {
        ::close(fd);
        Error = ExplainPortRefusal(Error, path, true);
        return nullptr;
    }
    // The mark keeps out only those who come later: one who opened the port before it
    // would write beside us, as the share mode of other systems never lets happen.
    if (const auto shared = SharedPortRefusal(path)) {
        Error = *shared;
        ReleaseExclusive(fd);
        ::close(fd);
        return nullptr;
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        Error = MapSystemError(errno, "eventfd");
        ReleaseExclusive(fd);
        ::close(fd);
        return nullptr;
    }
    auto link = std::make_shared<TPortLink>(fd, wakeFd);
    link->Intervals = Intervals;
    link->TakeErrorFlags(ReadLineCounters(fd));
    return link;
}

// The kernel's queues have fixed sizes.
bool ConfigurePort(TPortLink& Link, const TLineSettings& Line, const TQueueSizes& /*Queues*/,
                   TSerialError& Error) {
    TPortUse use(Link);
    if (!use) {
        Error = {TSerialErrorCode::Io, "the port was closed"};
        return false;
    }
    termios settings{};
    if (::tcgetattr(Link.Fd(), &settings) != 0) {
        Error = MapSystemError(errno, "tcgetattr");
        return false;
    }
    ::cfmakeraw(&settings);
    // Modem lines must not hold reads back, and software flow control would eat 0x11 and
    // 0x13 out of binary frames.
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    PutBaudRate(settings, Line.BaudRate);
    PutStopbits(settings, Line.Stopbits);
    if (!PutParity(settings, Line.Parity) || !PutDatabits(settings, Line.Databits)) {
        Error = {TSerialErrorCode::BadSettings, "the line settings are not supported"};
        return false;
    }
    if (::tcsetattr(Link.Fd(), TCSANOW, &settings) != 0) {
        Error = MapSystemError(errno, "tcsetattr");
        return false;
    }
    NoteLineTime(Link, settings);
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
    const auto deadline = TSteadyClock::now() + std::chrono::milliseconds(std::max(LimitMs, 0));
    std::int32_t got = 0;
    for (;;) {
        const ssize_t r = ::read(Link.Fd(), Dest + got, static_cast<std::size_t>(Count - got));
        if (r > 0) {
            got += static_cast<std::int32_t>(r);
            if (got == Count) {
                return got;
            }
            continue;
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0 && errno != EAGAIN) {
            return got > 0 ? got : -1;  // hang-up: what arrived is still handed on
        }
        const int left = MillisecondsUntil(deadline);
        if (left == 0) {
            return got > 0 ? got : -1;
        }
        const int gap = static_cast<int>(Link.Intervals.ByteGap.count());
        const int wait = got > 0 ? std::min(left, gap) : left;
        const int ready = WaitReady(Link, POLLIN, wait);
        if (ready == 0 && got > 0) {
            return got;  // silence after the last byte
        }
        if (ready < 0) {
            return got > 0 ? got : -1;
        }
    }
}

}  // namespace

std::int32_t ReadPort(TPortLink& Link, std::uint8_t* Dest, std::int32_t Count,
                      std::int32_t LimitMs) {
    TPortUse use(Link);
    if (!use) {
        return -1;
    }
    const std::int32_t got = ReadWhileHeld(Link, Dest, Count, LimitMs);
    // Counted for the event thread: what a dispatch read, not what the queue suggests.
    if (got > 0) {
        Link.CountTaken(got);
    }
    return got;
}

std::int32_t WritePort(TPortLink& Link, const std::uint8_t* Source, std::int32_t Count,
                       std::int32_t LimitMs) {
    TPortUse use(Link);
    if (!use) {
        return -1;
    }
    const auto started = TSteadyClock::now();
    const auto deadline = started + std::chrono::milliseconds(std::max(LimitMs, 0));
    std::int32_t sent = 0;
    while (sent < Count) {
        const ssize_t r = ::write(Link.Fd(), Source + sent, static_cast<std::size_t>(Count - sent));
        if (r > 0) {
            sent += static_cast<std::int32_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0 && errno != EAGAIN) {
            return -1;
        }
        const int left = MillisecondsUntil(deadline);
        if (left == 0 || WaitReady(Link, POLLOUT, left) <= 0) {
            return -1;  // as an overlapped write that did not complete in time
        }
    }
    return WaitDrained(Link, started, sent, deadline) ? sent : -1;
}

bool SetControlLine(TPortLink& Link, TControlLine Line, bool On) {
    TPortUse use(Link);
    if (!use) {
        return false;
    }
    int bits = Line == TControlLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    return ::ioctl(Link.Fd(), On ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

std::optional<TPortStatus> TakePortStatus(TPortLink& Link) {
    TPortUse use(Link);
    if (!use) {
        return std::nullopt;
    }
    TPortStatus status;
    status.BytesWaiting = BytesWaiting(Link.Fd());
    status.Errors = Link.TakeErrorFlags(ReadLineCounters(Link.Fd()));
    status.DsrHold = false;  // the terminal interface has no DSR output flow control
    return status;
}

std::optional<bool> ClearToSend(TPortLink& Link) {
    TPortUse use(Link);
    if (!use) {
        return std::nullopt;
    }
    const auto lines = ReadModemLines(Link.Fd());
    if (!lines) {
        return std::nullopt;
    }
    return (*lines & kLineCts) != 0;
}

}  // namespace zov
