#include "protocol/awaited_answers.h"

#include <algorithm>

#include "link/link_values.h"

namespace zov {

void TAwaitedAnswers::Await(std::uint16_t Key, std::span<const std::uint8_t> Scrambled,
                            TReplyKind Kind, std::int32_t Index) {
    TAnswer answer;
    answer.Key = Key;
    const std::size_t length = std::min(Scrambled.size(), kMaxAnswerLength);
    std::copy_n(Scrambled.begin(), length, answer.Bytes.begin());
    std::lock_guard lock(FLock);
    FExpected = TExpected{};
    std::copy_n(Scrambled.begin(), length, FExpected.Bytes.begin());
    FExpected.Length = static_cast<std::int32_t>(length);
    FExpected.Kind = Kind;
    if (Kind != FKind || Index != FIndex || FAnswered) {
        FAnswers.clear();
        FKind = Kind;
        FIndex = Index;
        FLength = length;
        FAnswered = false;
    }
    if (FAnswers.size() == kLimit) {
        FAnswers.erase(FAnswers.begin());
    }
    FAnswers.push_back(answer);
}

TReplyKind TAwaitedAnswers::Match(const std::uint8_t* Frame, std::int32_t Held) const {
    const auto length = static_cast<std::int32_t>(FLength);
    if (FAnswers.empty() || Held < kScrambledHeaderLength + length || Frame[2] != 0x00) {
        return TReplyKind::None;
    }
    const auto key = static_cast<std::uint16_t>(Frame[3] << 8 | Frame[4]);
    for (const TAnswer& answer : FAnswers) {
        if (answer.Key == key && std::equal(answer.Bytes.begin(), answer.Bytes.begin() + length,
                                            Frame + kScrambledHeaderLength)) {
            return FKind;
        }
    }
    return TReplyKind::None;
}

std::optional<TReplyKind> TAwaitedAnswers::Take(const std::uint8_t* Buffer, std::int32_t First,
                                                std::int32_t Count) {
    std::lock_guard lock(FLock);
    TReplyKind kind = TReplyKind::None;
    for (std::int32_t q = First; q + 1 < Count && kind == TReplyKind::None; ++q) {
        if (Buffer[q] == kScrambledSync && Buffer[q + 1] == kScrambledSync) {
            kind = Match(Buffer + q, Count - q);
        }
    }
    if (kind == TReplyKind::None) {
        return std::nullopt;
    }
    const bool first = !FAnswered;
    FAnswered = true;
    return first ? kind : TReplyKind::None;
}

TAwaitedAnswers::TExpected TAwaitedAnswers::Expected() const {
    std::lock_guard lock(FLock);
    return FExpected;
}

std::vector<std::uint16_t> TAwaitedAnswers::Keys() const {
    std::lock_guard lock(FLock);
    std::vector<std::uint16_t> keys;
    for (const TAnswer& answer : FAnswers) {
        keys.push_back(answer.Key);
    }
    return keys;
}

}  // namespace zov
