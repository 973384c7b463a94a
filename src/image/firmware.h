// The scrambled firmware container: header, records and the record list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/container_format.h"
#include "link/frames.h"

namespace zov {

// One firmware record, still scrambled with its own key.
struct TLDane {
    std::uint16_t Address = 0;
    std::uint16_t Key = 0;
    std::uint16_t Length = 0;  // bytes in RawBytes: L + 5
    TBytes RawBytes;           // the record body as stored, without the key bytes
};

using TRecordList = std::vector<TLDane>;

enum class TImageSource : std::uint8_t { srcFile = 0, srcMemory = 1 };

// Texts are the header's own bytes (Windows-1250), trimmed and cut to capacity.
struct THeaderInfo {
    std::string Version;    // at most 10
    std::string BuildTime;  // at most 20
    std::string KindCode;   // at most 2
    TImageSource Source = TImageSource::srcFile;
    std::string FilePath;  // at most 255; empty for the embedded image
};

// Shows the loader's refusal messages (a message box, or standard error).
class TImageMessages {
  public:
    virtual ~TImageMessages() = default;
    virtual void ShowMessage(const std::string& Text) = 0;  // UTF-8
};

inline constexpr const char* kBadImageMessage = "Wskazany plik nie jest prawidłowym plikiem";

class TFirmWare {
  public:
    // Embedded: the default container, used when Path names no existing file.
    TFirmWare(TImageMessages& Messages, std::span<const std::uint8_t> Embedded);

    // True when the image was accepted and the record list built. A file that exists
    // but cannot be read throws std::system_error; a missing embedded image (an empty
    // span) throws std::runtime_error.
    bool LoadImage(const std::string& Path);

    THeaderInfo GetHeaderInfo() const { return FHeader; }
    // The bytes of the last load, as read (a record of the image hashes these, not a
    // second read of the file).
    const TBytes& LoadedBytes() const { return FLoaded; }
    const TRecordList& RecordList() const { return FRecordList; }

  private:
    // Reads the rest of one record after its key and appends it unless it is truncated;
    // returns why the image must be refused, or an empty text.
    std::string ReadRecord(const TRecordPlace& Place);
    // Copies up to Count bytes of the loading stream; returns how many there were.
    std::size_t Read(std::uint8_t* To, std::size_t Count);
    bool Refuse(const std::string& Message);

    TImageMessages& FMessages;
    std::span<const std::uint8_t> FEmbedded;
    TRecordList FRecordList;
    THeaderInfo FHeader;
    // Exist only while LoadImage runs.
    TBytes FStream;
    TBytes FLoaded;
    std::size_t FPosition = 0;
    std::uint16_t FImageKey = 0;
    TWorkBuffer FRawHeader{};
};

// Why the device could not take a complete record, judged from its descrambled body
// (L + 5 bytes): a wrong checksum, another command than a record write, data past
// 0xFFFF. Empty when it can. The loader refuses an image on the first such record;
// inspect names every one. The record's key does not matter: each run sends the records
// with keys of its own.
std::string RecordRefusal(const TRecordPlace& Place, const TBytes& Plain);

// The whole file; throws std::system_error when it cannot be opened or read.
TBytes ReadImageFile(const std::string& Path);

// True for an existing regular file (a directory or a missing path is not an image).
bool ImageFileExists(const std::string& Path);

// The path's first 255 characters, never splitting a UTF-8 sequence.
std::string CutFilePath(const std::string& Path);

// The N + 1 bytes at indices 0..N, or empty when N is negative.
TBytes BytesToText(const std::uint8_t* Bytes, std::int32_t N);

}  // namespace zov
