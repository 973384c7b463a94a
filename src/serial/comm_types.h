// Line settings and line events of the serial component, with the values they stand for.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace zov {

enum class TBaudRate : std::uint8_t {
    cbr110,
    cbr300,
    cbr1200,
    cbr2400,
    cbr4800,
    cbr9600,
    cbr19200,
    cbr38400,
    cbr57600,
    cbr115200,
    cbr230400,
    cbr460800,
    cbr500000,
    cbr921600
};
enum class TParity : std::uint8_t { paNone, paOdd, paEven, paMark, paSpace };
enum class TStopbits : std::uint8_t { sb1_0, sb1_5, sb2_0 };
enum class TDatabits : std::uint8_t { da4, da5, da6, da7, da8 };

// Indexed by the enumeration's ordinal. There is no 600 bit/s entry.
inline constexpr std::array<std::uint32_t, 14> BaudRateValues = {
    110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 500000, 921600};
// NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY.
inline constexpr std::array<std::uint8_t, 5> ParityValues = {0, 1, 2, 3, 4};
// ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS.
inline constexpr std::array<std::uint8_t, 3> StopbitsValues = {0, 1, 2};
inline constexpr std::array<std::uint8_t, 5> DatabitsValues = {4, 5, 6, 7, 8};

struct TLineSettings {
    TBaudRate BaudRate = TBaudRate::cbr2400;
    TParity Parity = TParity::paNone;
    TStopbits Stopbits = TStopbits::sb1_0;
    TDatabits Databits = TDatabits::da8;
};

// Half bits a byte takes on Line: the start bit, the data, a parity bit if any and the stop
// bits (one and a half stop bits are three halves).
constexpr std::uint32_t HalfBitsPerByte(const TLineSettings& Line) {
    const std::uint32_t stopHalves = Line.Stopbits == TStopbits::sb1_0   ? 2
                                     : Line.Stopbits == TStopbits::sb1_5 ? 3
                                                                         : 4;
    const std::uint32_t parityHalves = Line.Parity == TParity::paNone ? 0 : 2;
    return 2 + 2 * DatabitsValues[static_cast<std::size_t>(Line.Databits)] + parityHalves +
           stopHalves;
}

// Line events in their own order, which is not the order of the event bits.
enum class TC32EventState : std::uint8_t {
    evBreak,
    evCTS,
    evDSR,
    evError,
    evRing,
    evRlsd,
    evRxChar,
    evRxFlag,
    evTxEmpty
};
inline constexpr int kEventStateCount = 9;

// The event bits of a dispatch (the values of the Win32 EV_ constants).
inline constexpr std::uint32_t kEvRxChar = 0x0001;
inline constexpr std::uint32_t kEvRxFlag = 0x0002;
inline constexpr std::uint32_t kEvTxEmpty = 0x0004;
inline constexpr std::uint32_t kEvCts = 0x0008;
inline constexpr std::uint32_t kEvDsr = 0x0010;
inline constexpr std::uint32_t kEvRlsd = 0x0020;
inline constexpr std::uint32_t kEvBreak = 0x0040;
inline constexpr std::uint32_t kEvErr = 0x0080;
inline constexpr std::uint32_t kEvRing = 0x0100;

// Indexed by the ordinal of TC32EventState.
inline constexpr std::array<std::uint32_t, kEventStateCount> EventMaskValues = {
    kEvBreak, kEvCts, kEvDsr, kEvErr, kEvRing, kEvRlsd, kEvRxChar, kEvRxFlag, kEvTxEmpty};

// A set of TC32EventState, bit i for ordinal i.
class TC32EventType {
  public:
    constexpr TC32EventType() = default;
    constexpr TC32EventType(std::initializer_list<TC32EventState> States) {
        for (const auto state : States) {
            Include(state);
        }
    }
    static constexpr TC32EventType All() { return FromBits((1u << kEventStateCount) - 1); }
    static constexpr TC32EventType FromBits(std::uint16_t Bits) {
        TC32EventType set;
        set.FBits = static_cast<std::uint16_t>(Bits & ((1u << kEventStateCount) - 1));
        return set;
    }

    constexpr void Include(TC32EventState State) {
        FBits = static_cast<std::uint16_t>(FBits | Bit(State));
    }
    constexpr void Exclude(TC32EventState State) {
        FBits = static_cast<std::uint16_t>(FBits & ~Bit(State));
    }
    constexpr bool Contains(TC32EventState State) const { return (FBits & Bit(State)) != 0; }
    constexpr std::uint16_t Bits() const { return FBits; }
    constexpr bool operator==(const TC32EventType&) const = default;

  private:
    static constexpr std::uint16_t Bit(TC32EventState State) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(State));
    }
    std::uint16_t FBits = 0;
};

// The OR of EventMaskValues over the members of Events.
constexpr std::uint32_t EventMaskOf(TC32EventType Events) {
    std::uint32_t mask = 0;
    for (int ordinal = 0; ordinal < kEventStateCount; ++ordinal) {
        if (Events.Contains(static_cast<TC32EventState>(ordinal))) {
            mask |= EventMaskValues[static_cast<std::size_t>(ordinal)];
        }
    }
    return mask;
}

// Error flags of a dispatch's error event (the values of the Win32 CE_ constants).
inline constexpr std::int32_t kCeRxOver = 0x0001;
inline constexpr std::int32_t kCeOverrun = 0x0002;
inline constexpr std::int32_t kCeRxParity = 0x0004;
inline constexpr std::int32_t kCeFrame = 0x0008;
inline constexpr std::int32_t kCeBreak = 0x0010;

}  // namespace zov
