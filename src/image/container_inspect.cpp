#include "image/container_inspect.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "image/container_format.h"
#include "image/cp1250.h"
#include "image/firmware.h"

namespace zov {

namespace {

TBytes Descramble(std::span<const std::uint8_t> Bytes, std::uint16_t Key) {
    return DescrambleText(TBytes(Bytes.begin(), Bytes.end()), 1, Key);
}

std::string HeaderText(const TBytes& Header, std::size_t Offset, std::size_t Size) {
    return TrimText(std::string(Header.begin() + static_cast<std::ptrdiff_t>(Offset),
                                Header.begin() + static_cast<std::ptrdiff_t>(Offset + Size)));
}

TRecordReport DescribeRecord(std::span<const std::uint8_t> Bytes, std::size_t Offset,
                             std::size_t Index) {
    TRecordReport record;
    record.Index = Index;
    record.Offset = Offset;
    const std::size_t left = Bytes.size() - Offset;
    if (left < kKeySize) {
        return record;
    }
    record.Key = KeyOf(Bytes[Offset], Bytes[Offset + 1]);
    const auto body = Bytes.subspan(Offset + kKeySize);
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

// Why the loader refuses Records[Index] of the container in Bytes, or an empty text.
std::string RecordProblem(std::span<const std::uint8_t> Bytes,
                          const std::vector<TRecordReport>& Records, std::size_t Index) {
    const TRecordReport& record = Records[Index];
    if (!record.Complete) {
        return TruncatedRecordMessage(record.Index, record.Offset);
    }
    const TRecordPlace place{record.Index, record.Offset, record.Key};
    const std::size_t stored = kBodyPrefixSize + record.DataLength + 1;
    return RecordRefusal(place,
                         Descramble(Bytes.subspan(record.Offset + kKeySize, stored), record.Key));
}

std::string Hex4(std::size_t Value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04zX", Value & 0xFFFF);
    return text;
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
    // Header bytes 0 to 56 are summed and compared with byte 57.
    report.HeaderOk = SumOf(header.data(), kHeaderChecksumOffset) == header[kHeaderChecksumOffset];
    report.Version = HeaderText(header, kVersionOffset, kVersionSize);
    report.BuildTime = HeaderText(header, kBuildTimeOffset, kBuildTimeSize);
    report.KindCode = HeaderText(header, kKindCodeOffset, kKindCodeSize);

    std::vector<TRecordSpan> spans;
    for (std::size_t offset = kRecordsOffset; offset < Bytes.size();) {
        TRecordReport record = DescribeRecord(Bytes, offset, report.Records.size());
        // A record cut short has no reliable address range, so it takes no part in the overlap
        // check.
        if (record.Complete) {
            spans.push_back({record.Index, record.Address, record.DataLength});
        }
        // Without a full record the start of the next is unknown, so the walk ends there and only
        // the last record can be incomplete. A record with 16 data bytes moves the offset by 2 + 4
        // + 16 + 1 = 23.
        offset = record.Complete ? offset + kKeySize + kBodyPrefixSize + record.DataLength + 1
                                 : Bytes.size();
        report.Records.push_back(std::move(record));
    }
    report.Warnings = OverlapWarnings(spans);

    // Once every record is held: texts made and dropped in between would leave the
    // heap fragmented by the records' small allocations.
    std::size_t listed = 0;
    for (std::size_t i = 0; i < report.Records.size(); ++i) {
        std::string problem = RecordProblem(Bytes, report.Records, i);
        if (problem.empty()) {
            continue;
        }
        // The first refused record always falls within the limit, so the search for the
        // container's problem further down cannot miss it.
        if (listed++ < kListedLimit) {
            report.Records[i].Problem = std::move(problem);
        } else {
            ++report.UnlistedProblems;
        }
    }

    // A bad header outranks the kind code, and both outrank the records, of which the first
    // refused one speaks for the container.
    if (!report.HeaderOk) {
        report.Problem = kBadImageMessage;
    } else if (!IsDecimalZero(report.KindCode)) {
        report.Problem = "Kod rodzaju obrazu \"" + Cp1250ToUtf8(report.KindCode) +
                         "\" nie jest zerem. Obraz firmware odrzucony.";
    } else {
        for (const TRecordReport& record : report.Records) {
            if (!record.Problem.empty()) {
                report.Problem = record.Problem;
                break;
            }
        }
    }
    return report;
}

// Compares each record with the latest earlier writer of every address, not with all earlier ones.
// If record 0 covers 0x0100 to 0x010F and record 1 covers 0x0108 to 0x0117, the line reports 8
// bytes between 0x0108 and 0x010F.
std::vector<std::string> OverlapWarnings(const std::vector<TRecordSpan>& Spans) {
    struct TOverlap {
        std::size_t Bytes = 0;
        std::size_t First = 0;
        std::size_t Last = 0;
    };
    std::vector<std::string> lines;
    std::size_t unlisted = 0;
    // Index of the last record to write each address; optional because 0 is a valid index.
    std::vector<std::optional<std::size_t>> writer(kAddressSpace);
    for (const TRecordSpan& span : Spans) {
        std::map<std::size_t, TOverlap> over;  // by the earlier record's index
        // Refused records are passed in too, and one may run past the top address, so the end is
        // cut to stay inside the table.
        const std::size_t end = std::min<std::size_t>(span.Address + span.Length, kAddressSpace);
        for (std::size_t a = span.Address; a < end; ++a) {
            if (writer[a]) {
                TOverlap& overlap = over[*writer[a]];
                // Addresses rise, so the first hit sets the lower bound and every later hit moves
                // the upper one. Addresses in between need not all overlap.
                overlap.First = overlap.Bytes == 0 ? a : overlap.First;
                overlap.Last = a;
                ++overlap.Bytes;
            }
            writer[a] = span.Index;
        }
        for (const auto& [earlier, overlap] : over) {
            if (lines.size() >= kListedLimit) {
                ++unlisted;
                continue;
            }
            lines.push_back("record " + std::to_string(span.Index) + " writes over " +
                            std::to_string(overlap.Bytes) + " byte(s) of record " +
                            std::to_string(earlier) + " between " + Hex4(overlap.First) + " and " +
                            Hex4(overlap.Last) + "; the device keeps the later bytes");
        }
    }
    if (unlisted > 0) {
        lines.push_back("and " + std::to_string(unlisted) + " more overlap(s)");
    }
    return lines;
}

THexImage UnpackContainer(std::span<const std::uint8_t> Bytes) {
    const TContainerReport report = DescribeContainer(Bytes);
    if (!report.Problem.empty()) {
        throw std::runtime_error(report.Problem);
    }
    // Kept apart from the bytes because 0 is valid data and cannot mark an unwritten address.
    std::vector<bool> used(kAddressSpace);
    std::vector<std::uint8_t> memory(kAddressSpace);
    // In container order, as the device writes them: a later record wins.
    for (const TRecordReport& record : report.Records) {
        for (std::size_t i = 0; i < record.Data.size(); ++i) {
            // In range because an accepted record ends at 0xFFFF or below.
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
        // Runs follow the written addresses, not the records: records at 0x0000 and 0x0100 with
        // 256 bytes each come back as one run of 512 bytes at 0x0000.
        auto& run = image[static_cast<std::uint16_t>(a)];
        for (; a < used.size() && used[a]; ++a) {
            run.push_back(memory[a]);
        }
    }
    return image;
}

}  // namespace zov
