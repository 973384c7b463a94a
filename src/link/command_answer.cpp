#include "link/command_answer.h"

namespace zov {

std::array<std::uint8_t, kScrambledHeaderLength> ScrambledHeader(std::uint16_t Key) {
    return {kScrambledSync, kScrambledSync, 0x00, static_cast<std::uint8_t>(Key >> 8),
            static_cast<std::uint8_t>(Key & 0xFF)};
}

TBytes ScrambledAnswer(std::span<const std::uint8_t> Answer, std::uint16_t& State) {
    TBytes scrambled;
    scrambled.reserve(Answer.size());
    for (const std::uint8_t plain : Answer) {
        scrambled.push_back(ScrambleByte(plain, State));
    }
    return scrambled;
}

TBytes CommandAnswerFrame(std::uint16_t Key, std::span<const std::uint8_t> Payload,
                          std::span<const std::uint8_t> Answer) {
    std::uint16_t state = Key;
    for (const std::uint8_t plain : Payload) {
        ScrambleByte(plain, state);
    }
    const auto header = ScrambledHeader(Key);
    TBytes frame(header.begin(), header.end());
    const TBytes answer = ScrambledAnswer(Answer, state);
    frame.insert(frame.end(), answer.begin(), answer.end());
    return frame;
}

bool CommandAnswerReadable(std::uint16_t Key, std::span<const std::uint8_t> Payload,
                           std::span<const std::uint8_t> Answer) {
    static constexpr std::uint8_t kPlainSyncPair[] = {kPlainSync, kPlainSync};
    const TBytes frame = CommandAnswerFrame(Key, Payload, Answer);
    // Key 0xFFFF alone makes an answer unreadable, as the header then holds FF FF.
    return FindPattern(kPlainSyncPair, 2, frame.data(), static_cast<std::int32_t>(frame.size())) <
           0;
}

}  // namespace zov
