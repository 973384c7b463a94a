// The device's side of one exchange, worked out from a frame the programmer wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/frames.h"

namespace zov::test {

// Parses "TX:EE EE 00 12 34 " back into bytes.
inline TBytes BytesOfTrace(const std::string& Line) {
    TBytes bytes;
    const auto colon = Line.find(':');
    for (std::size_t i = colon + 1; i + 1 < Line.size(); i += 3) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(Line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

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
    for (std::uint8_t b : Answer) {
        frame.push_back(ScrambleByte(b, State));
    }
    return frame;
}

}  // namespace zov::test
