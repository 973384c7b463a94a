#include "image/container_inspect.h"

#include <algorithm>
#include <stdexcept>

#include "image/container_format.h"
#include "image/cp1250.h"
#include "image/firmware.h"

namespace zov {

namespace {

TBytes Descramble(std::span<const std::uint8_t> bytes, std::uint16_t key) {
    return DescrambleText(TBytes(bytes.begin(), bytes.end()), 1, key);
}

std::string HeaderText(const TBytes& header, std::size_t offset, std::size_t size) {
    return TrimText(std::string(header.begin() + static_cast<std::ptrdiff_t>(offset),
                                header.begin() + static_cast<std::ptrdiff_t>(offset + size)));
}

TRecordReport DescribeRecord(std::span<const std::uint8_t> bytes, std::size_t offset,
                             std::size_t index) {
    TRecordReport record;
    record.Index = index;
    record.Offset = offset;
    const std::size_t left = bytes.size() - offset;
    if (left < kKeySize) {
        return record;
    }
    record.Key = KeyOf(bytes[offset], bytes[offset + 1]);
    const auto body = bytes.subspan(offset + kKeySize);
    if (body.size() < kBodyPrefixSize) {
        return record;
    }
    const TBytes prefix = Descramble(body.first(kBodyPrefixSize), record.Key);
    record.HasPrefix = true;
    record.Address = static_cast<std::uint16_t>(prefix[1] << 8 | prefix[2]);
    record.DataLength = DataLengthOf(prefix[3]);
    const std::size_t stored = kBodyPrefixSize + record.DataLength + 1;
    if (body.size() < stored) {
        return record;
    }
    const TBytes plain = Descramble(body.first(stored), record.Key);
    record.Complete = true;
    record.ChecksumOk = SumOf(plain.data(), stored - 1) == plain[stored - 1];
    record.Data.assign(plain.begin() + kBodyPrefixSize, plain.end() - 1);
    return record;
}

}  // namespace

TContainerReport DescribeContainer(std::span<const std::uint8_t> Bytes) {
    TContainerReport report;
    report.Size = Bytes.size();
    report.HeaderComplete = Bytes.size() >= kRecordsOffset;

    // As the loader does: what is missing of key and header counts as zero.
    std::uint8_t start[kRecordsOffset] = {};
    std::copy_n(Bytes.begin(), std::min(Bytes.size(), kRecordsOffset), start);
    report.HeaderKey = KeyOf(start[0], start[1]);
    const TBytes header =
        Descramble(std::span<const std::uint8_t>(start + kKeySize, kHeaderSize), report.HeaderKey);
    report.HeaderOk = SumOf(header.data(), kHeaderChecksumOffset) == header[kHeaderChecksumOffset];
    report.Version = HeaderText(header, kVersionOffset, kVersionSize);
    report.BuildTime = HeaderText(header, kBuildTimeOffset, kBuildTimeSize);
    report.KindCode = HeaderText(header, kKindCodeOffset, kKindCodeSize);

    for (std::size_t offset = kRecordsOffset; offset < Bytes.size();) {
        TRecordReport record = DescribeRecord(Bytes, offset, report.Records.size());
        offset = record.Complete ? offset + kKeySize + kBodyPrefixSize + record.DataLength + 1
                                 : Bytes.size();
        report.Records.push_back(std::move(record));
    }

    if (!report.HeaderOk) {
        report.Problem = kBadImageMessage;
    } else if (!IsDecimalZero(report.KindCode)) {
        report.Problem = "Kod rodzaju obrazu \"" + Cp1250ToUtf8(report.KindCode) +
                         "\" nie jest zerem. Obraz firmware odrzucony.";
    } else {
        for (const TRecordReport& record : report.Records) {
            if (!record.Complete) {
                report.Problem = TruncatedRecordMessage(record.Index, record.Offset);
                break;
            }
            if (!record.ChecksumOk) {
                report.Problem = RecordChecksumMessage(record.Index, record.Offset);
                break;
            }
        }
    }
    return report;
}

THexImage UnpackContainer(std::span<const std::uint8_t> Bytes) {
    const TContainerReport report = DescribeContainer(Bytes);
    if (!report.Problem.empty()) {
        throw std::runtime_error(report.Problem);
    }
    std::vector<bool> used(0x10000);
    std::vector<std::uint8_t> memory(0x10000);
    for (const TRecordReport& record : report.Records) {
        if (record.Address + record.Data.size() > used.size()) {
            throw std::runtime_error("record " + std::to_string(record.Index) +
                                     " runs past address 0xFFFF");
        }
        for (std::size_t i = 0; i < record.Data.size(); ++i) {
            if (used[record.Address + i]) {
                throw std::runtime_error("record " + std::to_string(record.Index) +
                                         " writes an address that an earlier record wrote");
            }
            used[record.Address + i] = true;
            memory[record.Address + i] = record.Data[i];
        }
    }
    THexImage image;
    for (std::size_t a = 0; a < used.size();) {
        if (!used[a]) {
            ++a;
            continue;
        }
        auto& run = image[static_cast<std::uint16_t>(a)];
        for (; a < used.size() && used[a]; ++a) {
            run.push_back(memory[a]);
        }
    }
    return image;
}

}  // namespace zov
