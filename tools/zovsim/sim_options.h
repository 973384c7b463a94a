// How the simulated device behaves: its identity and the faults it shows on request.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zov {

// What a held answer answers: a command (the erase with its bank, a record with its
// index in order of first reception, -1 for the others).
using TSimCommandId = std::pair<int, int>;  // TRxKind as int, index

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
    // Record index -> how much later than other answers its answers go out, while the
    // answers to other records go out as usual.
    std::map<int, std::chrono::milliseconds> RecordReplyDelay;
    // Commands answered one send behind: the answer to a send goes out when the next
    // send of the same command arrives, so that it carries the earlier send's key.
    std::set<TSimCommandId> AnswerLate;
    // Record index I -> record index J: the answer still held for I goes out when J's
    // first send arrives.
    std::map<int, int> ReleaseLateOn;
    std::map<int, int> FailErase;         // bank -> times to answer with a failure
    std::map<int, int> LoseRecordAnswer;  // record index -> times it is written unanswered
    std::vector<std::uint8_t> Noise;      // sent once, just before the next answer
    std::set<int> CorruptReplies;         // answer numbers (from 0) with one byte flipped
    std::optional<int> HangupAfterRecord;
    std::optional<int> ResetAfterRecord;

    // A partial frame older than this is dropped as line garbage, as a real UART
    // receiver drops a frame whose bytes stopped coming.
    std::chrono::milliseconds FrameGapLimit{250};

    // The line: bit rate (0 for none, bytes pass at once) and the adapter's lumps.
    int Baud = 0;
    std::chrono::milliseconds Latency{0};
};

}  // namespace zov
