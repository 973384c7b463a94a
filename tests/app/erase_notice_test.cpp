#include "bench/erase_notice_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zov {
namespace {

using TKind = TEraseNotice::TKind;

struct TNoticeRow {
    TEraseNotice notice;
    std::string line;
};

// Four sends of 20 s each; the next try rounded to whole seconds (a repeat waits 20 s and
// the 7 ms its frame takes on the line).
TEST(EraseNotice, SaysTheBankTheAttemptAndTheNextTry) {
    const std::vector<TNoticeRow> rows = {
        {{TKind::SentAgain, 1, 2, 4, 20000, 20007},
         "erase of bank 1: not confirmed within 20 s, sent again (attempt 2 of 4; next try in 20 "
         "s)"},
        {{TKind::SentAgain, 1, 3, 4, 20000, 20007},
         "erase of bank 1: not confirmed within 20 s, sent again (attempt 3 of 4; next try in 20 "
         "s)"},
        {{TKind::SentAgain, 1, 4, 4, 20000, 20007},
         "erase of bank 1: not confirmed within 20 s, sent again (attempt 4 of 4, the last)"},
        {{TKind::SentAgain, 2, 2, 4, 20000, 20007},
         "erase of bank 2: not confirmed within 20 s, sent again (attempt 2 of 4; next try in 20 "
         "s)"},
        // The send before was answered with a failure, not left unconfirmed.
        {{TKind::SentAgain, 1, 2, 4, 20000, 20007, true},
         "erase of bank 1: sent again after the reported failure (attempt 2 of 4; next try in 20 "
         "s)"},
        {{TKind::SentAgain, 2, 4, 4, 20000, 20007, true},
         "erase of bank 2: sent again after the reported failure (attempt 4 of 4, the last)"},
        {{TKind::Refused, 1, 2, 4, 20000, 19987},
         "erase of bank 1: the device reported that the erase failed; sent again in 20 s "
         "(attempt 2 of 4)"},
        // A refusal late in the wait: the try is nearer.
        {{TKind::Refused, 2, 3, 4, 20000, 4499},
         "erase of bank 2: the device reported that the erase failed; sent again in 4 s "
         "(attempt 3 of 4)"},
        {{TKind::Refused, 2, 4, 4, 20000, 4500},
         "erase of bank 2: the device reported that the erase failed; sent again in 5 s "
         "(attempt 4 of 4)"},
        // The last waited send refused: the next one fails the run.
        {{TKind::Refused, 1, 5, 4, 20000, 19900},
         "erase of bank 1: the device reported that the erase failed on the last attempt (4 of "
         "4); the run fails in 20 s"},
    };
    for (const TNoticeRow& row : rows) {
        EXPECT_EQ(EraseNoticeText(row.notice), row.line);
    }
}

}  // namespace
}  // namespace zov
