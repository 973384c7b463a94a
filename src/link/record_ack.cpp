/*
 * Builds a record's acknowledgement, and tests whether it can be read, by treating it as the
 * answer to a command with an empty payload.
 */
#include "link/record_ack.h"

#include <algorithm>

#include "link/command_answer.h"

namespace zov {

TRecordAckFrame RecordAckFrame(std::uint16_t Key) {
    const TBytes answer = CommandAnswerFrame(Key, {}, kRecordAck);
    TRecordAckFrame frame{};
    std::copy_n(answer.begin(), kRecordAckFrameLength, frame.begin());
    return frame;
}

bool RecordAckReadable(std::uint16_t Key) {
    return CommandAnswerReadable(Key, {}, kRecordAck);
}

}  // namespace zov
