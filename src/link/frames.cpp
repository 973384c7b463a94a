#include "link/frames.h"

namespace zov {

std::uint8_t Checksum8(const std::uint8_t* Data, std::int32_t N) {
    std::uint8_t sum = 0;
    // The last byte is left out: FF FF 00 80 7E sums to 0x27E without it, giving 0x7E.
    for (std::int32_t i = 0; i < N - 1; ++i) {
        sum = static_cast<std::uint8_t>(sum + Data[i]);
    }
    return sum;
}

std::int32_t FindPattern(const std::uint8_t* Pattern, std::int32_t PatternLength,
                         const std::uint8_t* Buffer, std::int32_t BufferLength) {
    if (PatternLength < 1 || BufferLength < 1 || PatternLength > BufferLength) {
        return -1;
    }
    std::int32_t matched = 0;
    std::int32_t start = 0;
    for (std::int32_t j = 0; j < BufferLength; ++j) {
        // Falls through to the next test, which retries this byte as a first byte. Searching A A B
        // in A A A B gives -1, because the third A restarts the match.
        if (Buffer[j] != Pattern[matched]) {
            matched = 0;
        }
        if (Buffer[j] == Pattern[matched]) {
            if (matched == 0) {
                start = j;
            }
            ++matched;
            if (matched == PatternLength) {
                return start;
            }
        }
    }
    return -1;
}

namespace {

void AdvanceState(std::uint8_t Scrambled, std::uint16_t& State) {
    std::uint16_t s = static_cast<std::uint16_t>(State + Scrambled);
    s = static_cast<std::uint16_t>((s << 1) | (s >> 15));
    s = static_cast<std::uint16_t>(~s);
    State = static_cast<std::uint16_t>((s << 8) | (s >> 8));
}

}  // namespace

std::uint8_t ScrambleByte(std::uint8_t Plain, std::uint16_t& State) {
    // The state's high byte is used before it advances. With state 0x1234, plain 0x01 gives 0x01 +
    // 0x4D - 0x12 = 0x3C, and the state becomes 0x1FDB.
    const auto c = static_cast<std::uint8_t>(Plain + kScramblerAddend - (State >> 8));
    AdvanceState(c, State);
    return c;
}

std::uint8_t DescrambleByte(std::uint8_t Scrambled, std::uint16_t& State) {
    const auto p = static_cast<std::uint8_t>(Scrambled - kScramblerAddend + (State >> 8));
    AdvanceState(Scrambled, State);
    return p;
}

std::uint16_t ScrambleBuffer(const TWorkBuffer& Source, std::int32_t StartIndex,
                             std::int32_t LastIndex, std::uint16_t Key, TWorkBuffer& Dest,
                             std::int32_t& Count) {
    Count = 0;
    std::uint16_t state = Key;
    for (std::int32_t i = 0; i <= LastIndex; ++i) {
        // Each byte is read before its own index is written, so Dest may be Source.
        const std::uint8_t plain = Source[i];
        // Copied bytes leave the state alone, so the key applies first at StartIndex.
        Dest[Count] = i < StartIndex ? plain : ScrambleByte(plain, state);
        ++Count;
    }
    return state;
}

TBytes DescrambleText(const TBytes& Text, std::int32_t StartPosition, std::uint16_t Key) {
    TBytes result(Text.size());
    std::uint16_t state = Key;
    for (std::size_t q = 1; q <= Text.size(); ++q) {
        const std::uint8_t byte = Text[q - 1];
        // StartPosition 6 copies the five header bytes and descrambles from the sixth on.
        result[q - 1] =
            static_cast<std::int64_t>(q) < StartPosition ? byte : DescrambleByte(byte, state);
    }
    return result;
}

}  // namespace zov
