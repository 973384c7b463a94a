#include "link/record_ack.h"

#include <algorithm>

#include "link/command_answer.h"
#include "link/frames.h"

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

bool RecordAcksConfusable(std::uint16_t Earlier, std::uint16_t Later) {
    // The receive path looks for the scrambled answer bytes anywhere from the sync on.
    const TRecordAckFrame late = RecordAckFrame(Earlier);
    const TRecordAckFrame expected = RecordAckFrame(Later);
    return FindPattern(expected.data() + kScrambledHeaderLength, 2, late.data(),
                       kRecordAckFrameLength) >= 0;
}

}  // namespace zov
