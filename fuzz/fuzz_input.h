// Takes typed values off the front of a fuzzer's input; past its end every value is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zov::fuzz {

// A broken invariant is a crash, so that libFuzzer keeps the input.
inline void Check(bool Condition) {
    if (!Condition) {
        std::abort();
    }
}

class TFuzzInput {
  public:
    TFuzzInput(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

    bool Empty() const { return FPos >= FSize; }
    std::uint8_t Byte() { return Empty() ? 0 : FData[FPos++]; }
    std::uint16_t Word() {
        const std::uint16_t high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }
    // Up to Count bytes, fewer when the input ends.
    std::vector<std::uint8_t> Bytes(std::size_t Count) {
        const std::size_t n = Count < FSize - FPos ? Count : FSize - FPos;
        std::vector<std::uint8_t> out(FData + FPos, FData + FPos + n);
        FPos += n;
        return out;
    }
    std::vector<std::uint8_t> Rest() { return Bytes(FSize - FPos); }

  private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

}  // namespace zov::fuzz
