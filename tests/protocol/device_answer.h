// The device's side of one exchange, worked out from a frame the programmer wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/frames.h"
#include "support/sim_frames.h"
#include "support/trace_bytes.h"

namespace zov::test {

struct TDescrambled {
    TBytes Payload;
    std::uint16_t StateAfter;
};

inline TDescrambled DescramblePayload(const TBytes& Frame) {
    std::uint16_t state = static_cast<std::uint16_t>(Frame[3] << 8 | Frame[4]);
    TDescrambled result{{}, 0};
    for (std::size_t i = 5; i < Frame.size(); ++i) {
        result.Payload.push_back(DescrambleByte(Frame[i], state));
    }
    result.StateAfter = state;
    return result;
}

// EE EE 00 kh kl + Answer scrambled from State: a reply frame as the device sends it.
inline TBytes AnswerFrame(const TBytes& Request, std::uint16_t State, const TBytes& Answer) {
    TBytes frame = {0xEE, 0xEE, 0x00, Request[3], Request[4]};
    const TBytes scrambled = ScrambledBytes(Answer, State);
    frame.insert(frame.end(), scrambled.begin(), scrambled.end());
    return frame;
}

}  // namespace zov::test
