// The answer rule written once more from its statement, for the receive fuzzer: a
// scrambled answer counts only as a whole frame EE EE 00, a key awaited for the command
// now awaited, and that command's expected bytes right after the key; it moves the run
// only from the state that the command belongs to, and only once after each send.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "protocol/datamod.h"
#include "protocol/flash_state.h"

namespace zov::fuzz {

// The answers awaited: each send's key with the bytes its answer must hold after it.
using TAwaited = std::map<std::uint16_t, std::vector<std::uint8_t>>;

// The whole answer frame for Key.
inline std::vector<std::uint8_t> AnswerFrame(std::uint16_t Key,
                                             const std::vector<std::uint8_t>& Bytes) {
    std::vector<std::uint8_t> frame = {0xEE, 0xEE, 0x00, static_cast<std::uint8_t>(Key >> 8),
                                       static_cast<std::uint8_t>(Key & 0xFF)};
    frame.insert(frame.end(), Bytes.begin(), Bytes.end());
    return frame;
}

// True when Bytes hold a whole answer frame of one of Awaited.
inline bool HoldsAnswerFrame(const std::vector<std::uint8_t>& Bytes, const TAwaited& Awaited) {
    for (const auto& [key, answer] : Awaited) {
        const std::vector<std::uint8_t> frame = AnswerFrame(key, answer);
        if (!answer.empty() &&
            std::search(Bytes.begin(), Bytes.end(), frame.begin(), frame.end()) != Bytes.end()) {
            return true;
        }
    }
    return false;
}

// The states an answer to a command of Kind may move the run between.
inline bool AnswerMoves(TDataMod::TReplyKind Kind, TFlashState From, TFlashState To) {
    using K = TDataMod::TReplyKind;
    switch (Kind) {
        case K::IdentifyProbe:
        case K::LoaderProbe:
            return (From == ssIdentify || From == ssLoaderProbe) && To == ssLoaderFound;
        case K::Erase1:
            return From == ssErase1 && To == ssErase1Done;
        case K::Erase2:
            return From == ssErase2 && To == ssEraseDone;
        case K::Record:
            return From == ssWriteRecord && To == ssRecordAcked;
        case K::WriteEnd:
            return From == ssWriteEnd && To == ssFinalize;
        case K::Final:
            return From == ssFinalize && To == ssDone;
        default:
            return false;
    }
}

// The states that only an answer enters.
inline bool EnteredByAnswer(TFlashState State) {
    return State == ssLoaderFound || State == ssErase1Done || State == ssEraseDone ||
           State == ssRecordAcked || State == ssFinalize || State == ssDone;
}

}  // namespace zov::fuzz
