// How the simulated device behaves: its identity and the faults it shows on request.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace zov {

struct TSimOptions {
    // Firmware version D.DD as three decimal digits (2.05 -> 2, 0, 5).
    std::array<std::uint8_t, 3> VersionDigits = {2, 0, 5};
    // Byte 5 of the version reply.
    std::uint8_t VersionFlag = 0;
    // The device starts in its loader instead of the running firmware.
    bool StartInLoader = false;

    // Faults.
    bool Silent = false;
    bool NoLoaderAnswer = false;
    std::map<int, int> WithholdErase;   // bank -> times to ignore the command
    std::map<int, int> WithholdRecord;  // record index -> times to ignore it
    std::chrono::milliseconds ReplyDelay{0};
    // Record index -> how much later than other answers its answers go out; a repeat's
    // late answer then meets the next record.
    std::map<int, std::chrono::milliseconds> RecordReplyDelay;
    std::vector<std::uint8_t> Noise;  // sent once, just before the next answer
    std::set<int> CorruptReplies;     // answer numbers (from 0) with one byte flipped
    std::optional<int> HangupAfterRecord;
    std::optional<int> ResetAfterRecord;

    // A partial frame older than this is dropped as line garbage, as a real UART
    // receiver drops a frame whose bytes stopped coming.
    std::chrono::milliseconds FrameGapLimit{250};
};

}  // namespace zov
