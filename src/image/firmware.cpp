#include "image/firmware.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "image/utf8_files.h"

namespace zov {

namespace {

std::string TextOf(const TBytes& Bytes, std::size_t Capacity) {
    std::string text = TrimText(std::string(Bytes.begin(), Bytes.end()));
    if (text.size() > Capacity) {
        text.resize(Capacity);
    }
    return text;
}

}  // namespace

TBytes ReadImageFile(const std::string& Path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenUtf8File(Path, "rb"), &std::fclose);
    if (!file) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + Path);
    }
    TBytes data;
    std::uint8_t chunk[65536];
    errno = 0;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        data.insert(data.end(), chunk, chunk + n);
        if (n < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        const int error = errno != 0 ? errno : EIO;
        throw std::system_error(error, std::generic_category(), "cannot read " + Path);
    }
    return data;
}

TFirmWare::TFirmWare(TImageMessages& Messages, std::span<const std::uint8_t> Embedded)
    : FMessages(Messages), FEmbedded(Embedded) {}

// Copies what is left when fewer than Count bytes remain, and returns 0 at the end. The position
// never passes the stream's size, so the subtraction cannot wrap.
std::size_t TFirmWare::Read(std::uint8_t* To, std::size_t Count) {
    const std::size_t n = std::min(Count, FStream.size() - FPosition);
    std::copy_n(FStream.begin() + static_cast<std::ptrdiff_t>(FPosition), n, To);
    FPosition += n;
    return n;
}

bool TFirmWare::Refuse(const std::string& Message) {
    FMessages.ShowMessage(Message);
    FRecordList.clear();
    return false;
}

bool TFirmWare::LoadImage(const std::string& Path) {
    // The loading stream lives only for this call, however it ends.
    struct TStreamRelease {
        TFirmWare& self;
        ~TStreamRelease() {
            self.FStream = TBytes();
            self.FPosition = 0;
        }
    } release{*this};

    FRecordList.clear();
    FHeader = THeaderInfo{};
    FHeader.Source = TImageSource::srcFile;
    if (ImageFileExists(Path)) {
        FStream = ReadImageFile(Path);
        FHeader.FilePath = CutFilePath(Path);
    } else {
        // An empty span is a program built without its default image, not a bad image.
        if (FEmbedded.empty()) {
            throw std::runtime_error("the program carries no embedded firmware image");
        }
        FStream.assign(FEmbedded.begin(), FEmbedded.end());
        FHeader.Source = TImageSource::srcMemory;
    }
    FLoaded = FStream;
    FPosition = 0;

    // Missing key and header bytes of a short container count as zero.
    std::uint8_t key[kKeySize] = {};
    Read(key, kKeySize);
    FImageKey = KeyOf(key[0], key[1]);
    FRawHeader.fill(0);
    Read(FRawHeader.data(), kHeaderSize);

    const TBytes header =
        DescrambleText(BytesToText(FRawHeader.data(), kHeaderSize - 1), 1, FImageKey);
    if (SumOf(header.data(), kHeaderChecksumOffset) != header[kHeaderChecksumOffset]) {
        FMessages.ShowMessage(kBadImageMessage);
        return false;
    }
    const auto field = [&header](std::size_t Offset, std::size_t Size) {
        return BytesToText(header.data() + Offset, static_cast<std::int32_t>(Size) - 1);
    };
    FHeader.Version = TextOf(field(kVersionOffset, kVersionSize), kVersionCapacity);
    FHeader.BuildTime = TextOf(field(kBuildTimeOffset, kBuildTimeSize), kBuildTimeCapacity);
    FHeader.KindCode = TextOf(field(kKindCodeOffset, kKindCodeSize), kKindCodeCapacity);
    if (!IsDecimalZero(FHeader.KindCode)) {
        return false;
    }

    for (;;) {
        const TRecordPlace place{FRecordList.size(), FPosition, 0};
        const std::size_t got = Read(key, kKeySize);
        if (got == 0) {
            break;
        }
        if (got < kKeySize) {
            return Refuse(TruncatedRecordMessage(place.Index, place.Offset));
        }
        FImageKey = KeyOf(key[0], key[1]);
        const TRecordPlace keyed{place.Index, place.Offset, FImageKey};
        const std::string problem = ReadRecord(keyed);
        if (!problem.empty()) {
            return Refuse(problem);
        }
    }
    return true;
}

// Reads in two steps because the prefix holds the length that says how much more to take. The
// buffer fits the longest body, 4 + 256 + 1 = 261 bytes.
std::string TFirmWare::ReadRecord(const TRecordPlace& Place) {
    std::uint8_t body[kBodyPrefixSize + kMaxRecordData + 1];
    if (Read(body, kBodyPrefixSize) < kBodyPrefixSize) {
        return TruncatedRecordMessage(Place.Index, Place.Offset);
    }
    const TBytes prefix = DescrambleText(BytesToText(body, kBodyPrefixSize - 1), 1, Place.Key);
    const std::size_t length = DataLengthOf(prefix[3]);
    if (Read(body + kBodyPrefixSize, length + 1) < length + 1) {
        return TruncatedRecordMessage(Place.Index, Place.Offset);
    }
    const std::size_t stored = kBodyPrefixSize + length + 1;
    TLDane record;
    record.Key = Place.Key;
    record.Address = static_cast<std::uint16_t>(prefix[1] << 8 | prefix[2]);
    record.RawBytes = BytesToText(body, static_cast<std::int32_t>(stored) - 1);
    // Counts the whole body, not the data alone: 16 data bytes give 21.
    record.Length = static_cast<std::uint16_t>(stored);
    const TBytes plain = DescrambleText(record.RawBytes, 1, Place.Key);
    // Added before it is judged; the caller has to drop it through Refuse when the returned text
    // is not empty.
    FRecordList.push_back(std::move(record));
    return RecordRefusal(Place, plain);
}

// Expects a whole body of at least prefix and checksum, 5 bytes. The checksum is tested first,
// because the command and address of a damaged record mean nothing.
std::string RecordRefusal(const TRecordPlace& Place, const TBytes& Plain) {
    const std::size_t stored = Plain.size();
    if (SumOf(Plain.data(), stored - 1) != Plain[stored - 1]) {
        return RecordChecksumMessage(Place.Index, Place.Offset);
    }
    if (Plain[0] != kRecordCommand) {
        return RecordCommandMessage(Place, Plain[0]);
    }
    const auto address = static_cast<std::uint16_t>(Plain[1] << 8 | Plain[2]);
    // Worked out from the body's size, so a length byte of 0 needs no special case.
    const std::size_t length = stored - kBodyPrefixSize - 1;
    // The end may equal 0x10000: 16 bytes at 0xFFF0 pass, 17 are refused.
    if (address + length > kAddressSpace) {
        return RecordPastTopMessage(Place, address, length);
    }
    return {};
}

// N is the index of the last byte to copy: 0 gives one byte, a negative N none.
TBytes BytesToText(const std::uint8_t* Bytes, std::int32_t N) {
    if (N < 0) {
        return {};
    }
    return TBytes(Bytes, Bytes + N + 1);
}

bool ImageFileExists(const std::string& Path) {
    std::error_code error;
    // The error_code overload turns a failed lookup into false instead of an exception.
    return !Path.empty() && std::filesystem::is_regular_file(PathFromUtf8(Path), error);
}

// The limit counts characters, not bytes. The cut falls before the lead byte of character 256, so
// no UTF-8 sequence is split.
std::string CutFilePath(const std::string& Path) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < Path.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(Path[i]) & 0xC0) == 0x80;
        if (!continuation && ++characters > kFilePathCapacity) {
            return Path.substr(0, i);
        }
    }
    return Path;
}

}  // namespace zov
