#include "bench/erase_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zov {
namespace {

struct TSeen {
    TFlashState state;
    std::int32_t attempts;
    std::string line;  // empty: nothing to show
};

// The run as the port's loop sees it at its ticks, each value seen several times.
TEST(EraseProgress, SaysEachRepeatOnceWithTheNextTry) {
    const std::vector<TSeen> seen = {
        {ssLoaderFound, 0, ""},
        {ssErase1, 0, ""},
        {ssErase1, 1, ""},
        {ssErase1, 1, ""},
        {ssErase1, 2,
         "erase of bank 1: not confirmed within 20 s, sent again (attempt 2 of 4; next try in 20 "
         "s)"},
        {ssErase1, 2, ""},
        {ssErase1, 3,
         "erase of bank 1: not confirmed within 20 s, sent again (attempt 3 of 4; next try in 20 "
         "s)"},
        {ssErase1, 4,
         "erase of bank 1: not confirmed within 20 s, sent again (attempt 4 of 4, the last)"},
        {ssErase1Done, 0, ""},
        {ssErase2, 1, ""},
        {ssErase2, 2,
         "erase of bank 2: not confirmed within 20 s, sent again (attempt 2 of 4; next try in 20 "
         "s)"},
        {ssErase2, 2, ""},
        {ssWriteStart, 2, ""},
        {ssWriteRecord, 5, ""},
    };
    TEraseProgress progress;
    for (const TSeen& s : seen) {
        EXPECT_EQ(progress.Seen(s.state, s.attempts).value_or(""), s.line)
            << FlashStateName(s.state) << " " << s.attempts;
    }
}

}  // namespace
}  // namespace zov
