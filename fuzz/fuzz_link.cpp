// FindPattern, Checksum8 and the scrambler held against the plain reference.
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "link/frames.h"
#include "link_reference.h"

// The input is read in a fixed order: two key bytes, a start of 0 to 7, a pattern length of 0 to
// 5, the pattern, and the rest as the buffer. Short input gives zeros and empty vectors, so empty
// patterns and buffers are tested too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace zov;
    fuzz::TFuzzInput in(Data, Size);
    const std::uint16_t key = in.Word();
    const int start = in.Byte() % 8;
    const std::size_t patternLength = in.Byte() % 6;
    const std::vector<std::uint8_t> pattern = in.Bytes(patternLength);
    const std::vector<std::uint8_t> buffer = in.Rest();
    const auto n = static_cast<std::int32_t>(buffer.size());
    const auto m = static_cast<std::int32_t>(pattern.size());

    const std::int32_t found = FindPattern(pattern.data(), m, buffer.data(), n);
    fuzz::Check(found == fuzz::RefFindPattern(pattern, buffer));
    // A pattern that does not start inside itself again is never missed.
    bool selfOverlap = false;
    // Only a pattern whose first byte recurs can be missed. EE EE 00 in EE EE EE 00 breaks after
    // two bytes, the search resumes at index 2 and returns -1, though a match starts at 1.
    for (std::size_t shift = 1; shift < pattern.size(); ++shift) {
        selfOverlap = selfOverlap || pattern[shift] == pattern[0];
    }
    if (!selfOverlap) {
        fuzz::Check(found == fuzz::RefFirstMatch(pattern, buffer));
    }

    // The last byte is left out of the sum, which wraps at 256: FF 02 07 gives 01.
    if (n >= 2) {
        std::uint8_t sum = 0;
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            sum = static_cast<std::uint8_t>(sum + buffer[i]);
        }
        fuzz::Check(Checksum8(buffer.data(), n) == sum);
    }

    // A longer buffer would overrun the fixed arrays in the copy below.
    if (buffer.size() > kWorkBufferSize) {
        return 0;
    }
    TWorkBuffer source{};
    std::copy(buffer.begin(), buffer.end(), source.begin());
    const std::int32_t last = n - 1;
    TWorkBuffer dest{};
    std::int32_t count = -1;
    const std::uint16_t after = ScrambleBuffer(source, start, last, key, dest, count);
    std::uint16_t s = key;
    // Bytes before start pass through unchanged and do not advance the state, so with start beyond
    // last the returned state is still the key.
    for (std::int32_t i = 0; i <= last; ++i) {
        const std::uint8_t want = i < start ? source[i] : fuzz::RefScramble(source[i], s);
        fuzz::Check(dest[i] == want);
    }
    // The count includes the unscrambled prefix.
    fuzz::Check(count == (last < 0 ? 0 : n));
    fuzz::Check(after == s);

    // In place gives the same bytes.
    TWorkBuffer inPlace = source;
    std::int32_t inPlaceCount = -1;
    fuzz::Check(ScrambleBuffer(inPlace, start, last, key, inPlace, inPlaceCount) == after);
    fuzz::Check(std::equal(inPlace.begin(), inPlace.begin() + n, dest.begin()));

    // Descrambling from the same start gives the plain bytes back.
    const TBytes scrambled(dest.begin(), dest.begin() + n);
    // DescrambleText counts positions from 1, hence start + 1; the prefix must come back as well.
    const TBytes plain = DescrambleText(scrambled, start + 1, key);
    fuzz::Check(plain == buffer);
    // Arbitrary bytes read as scrambled ones descramble as the definition says.
    const TBytes descrambled = DescrambleText(buffer, 1, key);
    std::uint16_t d = key;
    for (std::int32_t i = 0; i < n; ++i) {
        fuzz::Check(descrambled[i] == fuzz::RefDescramble(buffer[i], d));
    }
    return 0;
}
