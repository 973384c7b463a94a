// The answers the data module awaits: every send of the command last sent, each with its
// own key, and whether that command has been answered. The worker adds to them, the
// receive path takes from them; they keep their own lock.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zov {

// Which command an answer answers.
enum class TReplyKind : std::uint8_t {
    None,
    IdentifyProbe,
    LoaderProbe,
    Erase1,
    Erase2,
    WriteStart,
    Record,
    WriteEnd,
    Final
};

class TAwaitedAnswers {
  public:
    // Answers of repeats kept awaited; the loader probe, repeated without limit, keeps
    // only its most recent ones.
    static constexpr std::size_t kLimit = 32;
    static constexpr std::size_t kMaxAnswerLength = 3;

    // The scrambled answer bytes of the last command built, which its answer frame holds
    // from offset 5 on.
    struct TExpected {
        std::array<std::uint8_t, 16> Bytes{};
        std::int32_t Length = 0;
        TReplyKind Kind = TReplyKind::None;
    };

    // A send of the command (Kind, Index: the record's, or -1) awaits Scrambled in a frame
    // with Key. A repeat draws a new key while the answer to an earlier send may still
    // come, so it is added to the same command's sends; another command, or the same one
    // once answered, starts afresh.
    void Await(std::uint16_t Key, std::span<const std::uint8_t> Scrambled, TReplyKind Kind,
               std::int32_t Index = -1);

    // Looks for an awaited answer frame at every scrambled sync pair of Buffer from First
    // on; frames that are not one (a late answer to another command, an echo) are passed
    // over. Nothing when none is there. An answer is taken once: a later answer of the
    // same command is consumed but gives None, so that it acknowledges nothing more.
    std::optional<TReplyKind> Take(const std::uint8_t* Buffer, std::int32_t First,
                                   std::int32_t Count);

    TExpected Expected() const;
    // Keys whose answers are awaited, the oldest first.
    std::vector<std::uint16_t> Keys() const;

  private:
    struct TAnswer {
        std::uint16_t Key = 0;
        std::array<std::uint8_t, kMaxAnswerLength> Bytes{};
    };
    // The kind of the awaited answer whose whole frame starts at Frame, or None.
    TReplyKind Match(const std::uint8_t* Frame, std::int32_t Held) const;

    mutable std::mutex FLock;
    TExpected FExpected;
    TReplyKind FKind = TReplyKind::None;
    std::int32_t FIndex = -1;
    std::size_t FLength = 0;  // answer bytes from offset 5, the same for every send
    std::vector<TAnswer> FAnswers;
    bool FAnswered = false;  // its answers are still consumed, but act no more
};

}  // namespace zov
