// Cuts the byte stream from the programmer into frames. The line has no framing of its
// own: frames may arrive split across reads or several in one read, and anything that
// is not a frame is handed out as garbage so that the device can resynchronise.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace zov {

enum class TRxKind {
    VersionRequest,
    LoaderEntry,
    OtherPlain,  // a plain frame with a good checksum that is neither request
    Probe,
    Erase,
    WriteStart,
    Record,
    End,
    Final,
    UnknownCommand,  // scrambled frame whose command byte is not known; its end is unknown
    Garbage,         // bytes outside any frame
    Stale,           // a partial frame whose remaining bytes never came
};

struct TRxFrame {
    TRxKind Kind = TRxKind::Garbage;
    std::vector<std::uint8_t> Bytes;    // as received
    std::uint16_t Key = 0;              // scrambled frames: the key in clear
    std::vector<std::uint8_t> Payload;  // scrambled frames: the descrambled payload
    std::uint16_t StateAfter = 0;       // scrambler state after the payload
};

class TFrameReader {
  public:
    using TSteadyClock = std::chrono::steady_clock;

    explicit TFrameReader(std::chrono::milliseconds GapLimit);

    std::vector<TRxFrame> Feed(const std::uint8_t* Data, std::size_t Length,
                               TSteadyClock::time_point Now);

  private:
    enum class TTry { Complete, Incomplete, Invalid };
    TTry TryFrame(std::size_t Pos, TRxFrame& Frame) const;
    std::vector<TRxFrame> Drain();

    std::chrono::milliseconds FGapLimit;
    std::vector<std::uint8_t> FHeld;
    TSteadyClock::time_point FLastByte{};
    // After an unknown command the rest of its frame is dropped silently up to the next
    // sync, so that one bad frame gives one error.
    bool FSkipping = false;
};

}  // namespace zov
