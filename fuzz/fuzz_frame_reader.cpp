// zovsim's frame reader on arbitrary chunks at arbitrary times: every frame it hands
// out is made of bytes it was given, and a scrambled one descrambles as defined.
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "link_reference.h"
#include "zovsim/frame_reader.h"

namespace {

bool Scrambled(zov::TRxKind Kind) {
    using zov::TRxKind;
    return Kind == TRxKind::Probe || Kind == TRxKind::Erase || Kind == TRxKind::WriteStart ||
           Kind == TRxKind::Record || Kind == TRxKind::End || Kind == TRxKind::Final;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace std::chrono_literals;
    zov::fuzz::TFuzzInput in(Data, Size);
    zov::TFrameReader reader(250ms);
    zov::TFrameReader::TSteadyClock::time_point now{};
    std::size_t fed = 0;
    std::size_t handedOut = 0;
    while (!in.Empty()) {
        // Steps up to 510 ms: now within the gap limit, now past it.
        now += std::chrono::milliseconds(2 * in.Byte());
        const std::vector<std::uint8_t> chunk = in.Bytes(in.Byte() % 64 + 1);
        fed += chunk.size();
        for (const zov::TRxFrame& frame : reader.Feed(chunk.data(), chunk.size(), now)) {
            zov::fuzz::Check(!frame.Bytes.empty());
            handedOut += frame.Bytes.size();
            if (!Scrambled(frame.Kind)) {
                continue;
            }
            const std::size_t header = zov::kScrambledHeaderLength;
            zov::fuzz::Check(frame.Bytes.size() == header + frame.Payload.size());
            zov::fuzz::Check(frame.Key == (frame.Bytes[3] << 8 | frame.Bytes[4]));
            std::uint16_t state = frame.Key;
            for (std::size_t i = 0; i < frame.Payload.size(); ++i) {
                zov::fuzz::Check(frame.Payload[i] ==
                                 zov::fuzz::RefDescramble(frame.Bytes[header + i], state));
            }
            zov::fuzz::Check(frame.StateAfter == state);
        }
    }
    zov::fuzz::Check(handedOut <= fed);
    return 0;
}
