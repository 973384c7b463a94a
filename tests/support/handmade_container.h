// Writes firmware containers byte by byte from the documented layout, independently
// of the container writer, so that the loader is checked against the layout itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/frames.h"
#include "support/sim_frames.h"

namespace zov::test {

// One record as its fields before scrambling. LengthByte is written as given and not derived from
// Data, so a test can make the two disagree; a nonzero ChecksumDelta spoils the sum.
struct THandRecord {
    std::uint16_t Key = 0x1234;
    std::uint16_t Address = 0;
    std::uint8_t LengthByte = 1;           // 0 stands for 256 data bytes
    std::vector<std::uint8_t> Data{0xAB};  // L bytes
    int ChecksumDelta = 0;                 // added to the right checksum
    std::uint8_t Command = 0x57;           // body byte 0
};

struct THandHeader {
    std::uint16_t Key = 0xBEEF;
    std::string Version = "205 PL    ";         // 10 bytes as stored
    std::string BuildTime = "1700000000     ";  // 15 bytes as stored
    std::string KindCode = "00";                // 2 bytes as stored
    // Header bytes 27 to 56: not interpreted, but summed into the checksum; none is zero,
    // so a checksum over fewer or more of them is not the stored one.
    std::array<std::uint8_t, 30> Uninterpreted = [] {
        std::array<std::uint8_t, 30> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(0x81 + 7 * i);
        }
        return bytes;
    }();
    int ChecksumDelta = 0;
};

inline void AppendScrambled(TBytes& out, std::uint16_t key,
                            const std::vector<std::uint8_t>& plain) {
    out.push_back(static_cast<std::uint8_t>(key & 0xFF));  // little-endian key
    out.push_back(static_cast<std::uint8_t>(key >> 8));
    std::uint16_t state = key;
    const TBytes scrambled = ScrambledBytes(plain, state);
    out.insert(out.end(), scrambled.begin(), scrambled.end());
}

inline TBytes HandHeader(const THandHeader& h) {
    std::vector<std::uint8_t> plain(58, 0);
    const auto put = [&plain](std::size_t at, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            plain[at + i] = static_cast<std::uint8_t>(text[i]);
        }
    };
    put(0, h.Version);
    put(10, h.BuildTime);
    put(25, h.KindCode);
    for (std::size_t i = 0; i < h.Uninterpreted.size(); ++i) {
        plain[27 + i] = h.Uninterpreted[i];
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 57; ++i) {
        sum = static_cast<std::uint8_t>(sum + plain[i]);
    }
    plain[57] = static_cast<std::uint8_t>(sum + h.ChecksumDelta);
    TBytes out;
    AppendScrambled(out, h.Key, plain);
    return out;
}

// The address is stored high byte first, unlike the key. The checksum is the sum of all body bytes
// modulo 256: the defaults 57 00 00 01 AB add up to 0x103, so 03 is stored.
inline TBytes HandRecord(const THandRecord& r) {
    std::vector<std::uint8_t> body = {r.Command, static_cast<std::uint8_t>(r.Address >> 8),
                                      static_cast<std::uint8_t>(r.Address & 0xFF), r.LengthByte};
    body.insert(body.end(), r.Data.begin(), r.Data.end());
    std::uint8_t sum = 0;
    for (const std::uint8_t b : body) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    body.push_back(static_cast<std::uint8_t>(sum + r.ChecksumDelta));
    TBytes out;
    AppendScrambled(out, r.Key, body);
    return out;
}

// The records follow the header in the order given, with no count or separator between them.
inline TBytes HandContainer(const THandHeader& header, const std::vector<THandRecord>& records) {
    TBytes out = HandHeader(header);
    for (const THandRecord& r : records) {
        const TBytes bytes = HandRecord(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace zov::test
