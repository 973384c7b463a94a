/*
 * Tries 16-bit record keys by brute force and searches their acknowledgement frames for bytes that
 * could mislead a receiver: the plain sync, or the answer that belongs to another key.
 */
#include "support/ack_keys.h"

#include <algorithm>
#include <stdexcept>

namespace zov::test {

TBytes RecordAckOf(std::uint16_t Key) {
    return SimRecord(Key, 0x0000, {0x00}).Answer;
}

std::set<std::uint16_t> UnreadableAckKeys() {
    static const TBytes kSync = {0xFF, 0xFF};
    std::set<std::uint16_t> keys;
    // The counter is wider than the key, since a 16-bit one would wrap from 0xFFFF to 0 and never
    // end the loop.
    for (std::uint32_t key = 0; key <= 0xFFFF; ++key) {
        const TBytes ack = RecordAckOf(static_cast<std::uint16_t>(key));
        if (std::search(ack.begin(), ack.end(), kSync.begin(), kSync.end()) != ack.end()) {
            keys.insert(static_cast<std::uint16_t>(key));
        }
    }
    return keys;
}

bool AckHoldsAnswerOf(std::uint16_t Earlier, std::uint16_t Later) {
    const TBytes late = RecordAckOf(Earlier);
    const TBytes expected = RecordAckOf(Later);
    // Only the last two bytes are sought, because the header before them carries Later's own key
    // and would prevent a match.
    return std::search(late.begin(), late.end(), expected.end() - 2, expected.end()) != late.end();
}

std::pair<std::uint16_t, std::uint16_t> ConfusableKeyPair() {
    const std::set<std::uint16_t> unreadable = UnreadableAckKeys();
    const std::uint16_t earlier = 0x0F2A;
    for (std::uint32_t later = 0; later <= 0xFFFF; ++later) {
        const auto k = static_cast<std::uint16_t>(later);
        if (k != earlier && unreadable.count(k) == 0 && AckHoldsAnswerOf(earlier, k)) {
            return {earlier, k};
        }
    }
    throw std::logic_error("no confusable key pair");
}

}  // namespace zov::test
