#include "link/record_ack.h"

#include <algorithm>

#include "link/frames.h"

namespace zov {

TRecordAckFrame RecordAckFrame(std::uint16_t Key) {
    TWorkBuffer work{};
    work[0] = kScrambledSync;
    work[1] = kScrambledSync;
    work[2] = 0x00;
    work[3] = static_cast<std::uint8_t>(Key >> 8);
    work[4] = static_cast<std::uint8_t>(Key & 0xFF);
    work[5] = kRecordAck[0];
    work[6] = kRecordAck[1];
    std::int32_t count = 0;
    ScrambleBuffer(work, kScrambledHeaderLength, kRecordAckFrameLength - 1, Key, work, count);
    TRecordAckFrame frame{};
    std::copy_n(work.begin(), kRecordAckFrameLength, frame.begin());
    return frame;
}

bool RecordAckReadable(std::uint16_t Key) {
    static constexpr std::uint8_t kPlainSyncPair[] = {kPlainSync, kPlainSync};
    const TRecordAckFrame frame = RecordAckFrame(Key);
    return FindPattern(kPlainSyncPair, 2, frame.data(), kRecordAckFrameLength) < 0;
}

bool RecordAcksConfusable(std::uint16_t Earlier, std::uint16_t Later) {
    // The receive path looks for the scrambled answer bytes anywhere from the sync on.
    const TRecordAckFrame late = RecordAckFrame(Earlier);
    const TRecordAckFrame expected = RecordAckFrame(Later);
    return FindPattern(expected.data() + kScrambledHeaderLength, 2, late.data(),
                       kRecordAckFrameLength) >= 0;
}

}  // namespace zov
