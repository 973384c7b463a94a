#include "protocol/run_keys.h"

#include <algorithm>
#include <vector>

#include "link/command_answer.h"
#include "link/record_ack.h"

namespace zov {

namespace {

// Keys whose acknowledgement would hold FF FF, the final command's and 0xFFFF itself
// (never drawn) are given to no record.
std::size_t RecordKeysAvailable() {
    std::size_t available = 0;
    for (std::uint32_t key = 0; key < 0xFFFF; ++key) {
        const auto k = static_cast<std::uint16_t>(key);
        available += k != kFinalCommandSeed && RecordAckReadable(k) ? 1 : 0;
    }
    return available;
}

}  // namespace

TRunKeys::TRunKeys(TKeyDraw Draw) : FDraw(std::move(Draw)) {}

TLDane RecordWithKey(const TLDane& Record, std::uint16_t Key) {
    TLDane rekeyed = Record;
    rekeyed.Key = Key;
    std::uint16_t from = Record.Key;
    std::uint16_t to = Key;
    for (std::uint8_t& byte : rekeyed.RawBytes) {
        byte = ScrambleByte(DescrambleByte(byte, from), to);
    }
    return rekeyed;
}

TRecordList TRunKeys::Rekey(const TRecordList& Records) {
    FRecordKeys.reset();
    TRecordList rekeyed;
    rekeyed.reserve(Records.size());
    if (Records.empty()) {
        return rekeyed;
    }
    // Counted once per process, as the 65535 tests depend on no input.
    static const std::size_t available = RecordKeysAvailable();
    // The reserve is never given to records, so CommandKey's loop still has keys to find.
    const std::size_t distinct = std::min(Records.size(), available - kCommandReserve);
    std::vector<std::uint16_t> keys;
    keys.reserve(distinct);
    while (keys.size() < distinct) {
        const std::uint16_t key = FDraw();
        if (key == 0xFFFF || key == kFinalCommandSeed || FRecordKeys.test(key) ||
            !RecordAckReadable(key)) {
            continue;
        }
        FRecordKeys.set(key);
        keys.push_back(key);
    }
    for (std::size_t i = 0; i < Records.size(); ++i) {
        // The remainder is i itself until the keys run out; with 3 keys, five records would get
        // keys 0, 1, 2, 0, 1.
        rekeyed.push_back(RecordWithKey(Records[i], keys[i % distinct]));
    }
    return rekeyed;
}

bool TRunKeys::Recent(std::uint16_t Key) const {
    // Only the first FRecentCount entries count: before the ring is full, the unused ones hold 0,
    // and key 0 would wrongly seem recent.
    return std::find(FRecent.begin(), FRecent.begin() + static_cast<std::ptrdiff_t>(FRecentCount),
                     Key) != FRecent.begin() + static_cast<std::ptrdiff_t>(FRecentCount);
}

std::uint16_t TRunKeys::CommandKey(std::span<const std::uint8_t> Payload,
                                   std::span<const std::uint8_t> Answer) {
    for (;;) {
        const std::uint16_t key = FDraw();
        if (key == 0xFFFF || key == kFinalCommandSeed || FRecordKeys.test(key) || Recent(key) ||
            !CommandAnswerReadable(key, Payload, Answer)) {
            continue;
        }
        FRecent[FRecentNext] = key;
        FRecentNext = (FRecentNext + 1) % kRecentKeys;
        FRecentCount = std::min(FRecentCount + 1, kRecentKeys);
        return key;
    }
}

std::uint16_t TPortKeys::Draw() {
    // The earlier runs hold a few hundred keys at most: a handful of draws finds another.
    std::uint16_t key = FDraw();
    while (FEarlier.test(key)) {
        key = FDraw();
    }
    FCurrent.push_back(key);
    return key;
}

void TPortKeys::EndRun() {
    FRuns.push_back(std::move(FCurrent));
    FCurrent.clear();
    if (FRuns.size() > kRuns) {
        FRuns.erase(FRuns.begin());
    }
    // Half the keys at most are kept out: an image of very many records must still find
    // its keys.
    for (;;) {
        FEarlier.reset();
        for (const auto& run : FRuns) {
            for (const std::uint16_t key : run) {
                FEarlier.set(key);
            }
        }
        if (FEarlier.count() <= 0x8000 || FRuns.empty()) {
            break;
        }
        FRuns.erase(FRuns.begin());
    }
}

}  // namespace zov
