// The device's line, as the data module opens the port, and how long bytes take on it.
#pragma once

#include <cstdint>

#include "serial/comm_types.h"

namespace zov {

// 9600 bit/s, eight data bits, no parity, one stop bit: what the device's loader speaks.
inline constexpr TLineSettings kDeviceLine{TBaudRate::cbr9600, TParity::paNone, TStopbits::sb1_0,
                                           TDatabits::da8};

// How long Bytes take on Line, in whole milliseconds rounded up: a port's write can
// return while they still wait in an adapter's buffer.
constexpr std::uint32_t LineMilliseconds(std::int32_t Bytes,
                                         const TLineSettings& Line = kDeviceLine) {
    if (Bytes <= 0) {
        return 0;
    }
    const auto halfBits = static_cast<std::uint64_t>(Bytes) * HalfBitsPerByte(Line) * 1000;
    const auto halfBitsPerSecond =
        2 * static_cast<std::uint64_t>(BaudRateValues[static_cast<std::size_t>(Line.BaudRate)]);
    return static_cast<std::uint32_t>((halfBits + halfBitsPerSecond - 1) / halfBitsPerSecond);
}

}  // namespace zov
