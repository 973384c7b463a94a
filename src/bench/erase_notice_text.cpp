#include "bench/erase_notice_text.h"

namespace zov {

namespace {

// Whole seconds, to the nearest: a wait of 20 s and the line's few milliseconds is 20 s.
std::string Seconds(std::uint32_t Milliseconds) {
    return std::to_string((Milliseconds + 500) / 1000) + " s";
}

}  // namespace

std::string EraseNoticeText(const TEraseNotice& Notice) {
    const std::string bank = "erase of bank " + std::to_string(Notice.Bank) + ": ";
    const std::string of = std::to_string(Notice.Attempts);
    const std::string attempt = "attempt " + std::to_string(Notice.Attempt) + " of " + of;
    const std::string next = Seconds(Notice.NextInMilliseconds);
    if (Notice.Kind == TEraseNotice::TKind::Refused) {
        const std::string reported = bank + "the device reported that the erase failed";
        if (Notice.Attempt > Notice.Attempts) {
            return reported + " on the last attempt (" + of + " of " + of + "); the run fails in " +
                   next;
        }
        return reported + "; sent again in " + next + " (" + attempt + ")";
    }
    const std::string why =
        Notice.AfterRefusal
            ? "sent again after the reported failure ("
            : "not confirmed within " + Seconds(Notice.WaitMilliseconds) + ", sent again (";
    return bank + why + attempt +
           (Notice.Attempt >= Notice.Attempts ? ", the last)" : "; next try in " + next + ")");
}

}  // namespace zov
