// The keys of one programming run. An answer is told from a late answer to another
// command by its key alone, so within a run no two records share a key, no command uses
// a record's key, and a command's key differs from those drawn shortly before it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "image/firmware.h"

namespace zov {

// Where raw keys come from: 0 up to but not including 0xFFFF.
using TKeyDraw = std::function<std::uint16_t()>;

class TRunKeys {
  public:
    // Keys left to the commands when an image has more records than keys to give.
    static constexpr std::size_t kCommandReserve = 1024;
    // Commands' keys stay apart from this many drawn before them.
    static constexpr std::size_t kRecentKeys = 64;

    explicit TRunKeys(TKeyDraw Draw);

    // The records with fresh keys: each descrambled with its own key and scrambled again
    // with one no other record of the run has and whose acknowledgement can be read. The
    // device reads the key from each frame, so it stores the same bytes. Only an image
    // with more records than keys (tens of thousands) reuses them, in the same order, so
    // that equal keys lie as far apart as they can.
    TRecordList Rekey(const TRecordList& Records);

    // A key for a command whose answer (Answer, scrambled on from Payload) can be read,
    // that no record of the run has, that is not the final command's, and that none of
    // the last kRecentKeys commands had.
    std::uint16_t CommandKey(std::span<const std::uint8_t> Payload,
                             std::span<const std::uint8_t> Answer);

    bool IsRecordKey(std::uint16_t Key) const { return FRecordKeys.test(Key); }

  private:
    bool Recent(std::uint16_t Key) const;

    TKeyDraw FDraw;
    std::bitset<0x10000> FRecordKeys;
    std::array<std::uint16_t, kRecentKeys> FRecent{};
    std::size_t FRecentCount = 0;
    std::size_t FRecentNext = 0;
};

// The keys one port's runs draw, one run after another: a key that an earlier run of the
// port drew is not drawn again, so that an answer of an earlier run still on the line is
// never taken for an answer of this one. The last kRuns runs are remembered.
class TPortKeys {
  public:
    static constexpr std::size_t kRuns = 16;

    explicit TPortKeys(TKeyDraw Draw) : FDraw(std::move(Draw)) {}
    // A raw key for the run going on, none of the earlier runs' keys.
    std::uint16_t Draw();
    // The run going on has ended: its keys are kept out of the next runs'.
    void EndRun();

  private:
    TKeyDraw FDraw;
    std::bitset<0x10000> FEarlier;
    std::vector<std::vector<std::uint16_t>> FRuns;  // the last kRuns, oldest first
    std::vector<std::uint16_t> FCurrent;
};

// The device-visible bytes of a record (its body descrambled) scrambled again with Key.
TLDane RecordWithKey(const TLDane& Record, std::uint16_t Key);

}  // namespace zov
