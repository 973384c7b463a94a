#include "image/container_writer.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <random>
#include <stdexcept>

#include "image/container_format.h"
#include "image/cp1250.h"
#include "link/record_ack.h"

namespace zov {

namespace {

// Keys come from a generator whose output the standard fixes, so a seed gives the
// same file on every platform.
class TKeySource {
  public:
    explicit TKeySource(const std::optional<std::uint64_t>& Seed) {
        if (Seed) {
            std::seed_seq sequence{static_cast<std::uint32_t>(*Seed),
                                   static_cast<std::uint32_t>(*Seed >> 32)};
            FGenerator.seed(sequence);
        } else {
            std::random_device device;
            std::seed_seq sequence{device(), device(), device(), device()};
            FGenerator.seed(sequence);
        }
    }
    std::uint16_t Next() { return static_cast<std::uint16_t>(FGenerator() >> 16); }

    // A key no earlier record of the file has, whose acknowledgement can be read and
    // that is not the final command's. The programmer gives each record a key of its
    // own when it sends it; a file made so needs none changed.
    std::uint16_t NextRecordKey() {
        // Only a file of more records than keys (none that 64 KiB of data make) starts
        // over.
        if (FUsedCount == kSpareKeysAtLeast) {
            FUsed.reset();
            FUsedCount = 0;
        }
        // Draws until a key passes every test. The header's key comes straight from Next and is
        // not entered in the set, so a record may share it.
        for (;;) {
            const std::uint16_t key = Next();
            if (key != 0xFFFF && key != kFinalCommandSeed && !FUsed.test(key) &&
                RecordAckReadable(key)) {
                FUsed.set(key);
                ++FUsedCount;
                return key;
            }
        }
    }

  private:
    // The number of used keys, 65535 - 1024 = 64511, at which the set is cleared. This has to
    // happen before the usable keys run out, or the search would not end.
    static constexpr std::size_t kSpareKeysAtLeast = 0xFFFF - 1024;
    std::mt19937 FGenerator;
    std::bitset<0x10000> FUsed;
    std::size_t FUsedCount = 0;
};

void AppendScrambled(TBytes& Out, std::uint16_t Key, const std::uint8_t* Plain, std::size_t N) {
    Out.push_back(static_cast<std::uint8_t>(Key & 0xFF));
    Out.push_back(static_cast<std::uint8_t>(Key >> 8));
    std::uint16_t state = Key;
    for (std::size_t i = 0; i < N; ++i) {
        Out.push_back(ScrambleByte(Plain[i], state));
    }
}

void PutText(std::array<std::uint8_t, kHeaderSize>& Header, std::size_t Offset, std::size_t Size,
             const std::string& Text) {
    for (std::size_t i = 0; i < Size; ++i) {
        Header[Offset + i] = i < Text.size() ? static_cast<std::uint8_t>(Text[i]) : ' ';
    }
}

std::array<std::uint8_t, kHeaderSize> PlainHeader(const TPackOptions& Options) {
    const std::optional<std::string> version = Utf8ToCp1250(Options.Version);
    if (!version) {
        throw std::invalid_argument("version text has characters outside Windows-1250");
    }
    if (version->size() > kVersionSize) {
        throw std::invalid_argument("version text is longer than 10 bytes");
    }
    if (TrimText(*version) != *version) {
        throw std::invalid_argument("version text starts or ends with a blank or control byte");
    }
    const std::string buildTime = std::to_string(Options.BuildTime);
    if (buildTime.size() > kBuildTimeSize) {
        throw std::invalid_argument("build time has more than 15 characters");
    }
    const std::string& kind = Options.KindCode;
    const auto printable = [](char C) { return C > 0x20 && C < 0x7F; };
    if (kind.empty() || kind.size() > kKindCodeSize ||
        !std::all_of(kind.begin(), kind.end(), printable)) {
        throw std::invalid_argument("kind code must be 1 or 2 printable ASCII characters");
    }

    std::array<std::uint8_t, kHeaderSize> header{};
    PutText(header, kVersionOffset, kVersionSize, *version);
    PutText(header, kBuildTimeOffset, kBuildTimeSize, buildTime);
    PutText(header, kKindCodeOffset, kKindCodeSize, kind);
    header[kHeaderChecksumOffset] = SumOf(header.data(), kHeaderChecksumOffset);
    return header;
}

}  // namespace

TBytes PackContainer(const THexImage& Image, const TPackOptions& Options) {
    const std::array<std::uint8_t, kHeaderSize> header = PlainHeader(Options);
    TKeySource keys(Options.Seed);
    TBytes out;
    AppendScrambled(out, keys.Next(), header.data(), header.size());

    for (const auto& [start, data] : Image) {
        // A run may end exactly at the top: 256 bytes at 0xFF00 fit, 257 do not.
        if (start + data.size() > kAddressSpace) {
            throw std::invalid_argument("data run past address 0xFFFF");
        }
        // A run of 600 bytes at 0x1000 becomes records of 256, 256 and 88 bytes at 0x1000, 0x1100
        // and 0x1200; an empty run makes none.
        for (std::size_t done = 0; done < data.size(); done += kMaxRecordData) {
            const std::size_t n = std::min(kMaxRecordData, data.size() - done);
            const auto address = static_cast<std::uint16_t>(start + done);
            std::array<std::uint8_t, kBodyPrefixSize + kMaxRecordData + 1> body{};
            body[0] = kRecordCommand;
            body[1] = static_cast<std::uint8_t>(address >> 8);
            body[2] = static_cast<std::uint8_t>(address & 0xFF);
            body[3] = static_cast<std::uint8_t>(n & 0xFF);  // 256 is stored as 0
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), n, body.begin() + 4);
            body[kBodyPrefixSize + n] = SumOf(body.data(), kBodyPrefixSize + n);
            AppendScrambled(out, keys.NextRecordKey(), body.data(), kBodyPrefixSize + n + 1);
        }
    }
    return out;
}

}  // namespace zov
