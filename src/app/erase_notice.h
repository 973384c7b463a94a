// What the erase step tells while the device takes its time: each erase can go 20 s
// without an answer, and a silence of a minute reads as a hang.
#pragma once

#include <cstdint>

namespace zov {

struct TEraseNotice {
    enum class TKind {
        SentAgain,  // the erase went unconfirmed for its whole wait and was sent again
        Refused     // the device answered that the erase failed
    };
    TKind Kind = TKind::SentAgain;
    int Bank = 1;
    // SentAgain: the send just made; Refused: the send that comes next. From 1.
    std::int32_t Attempt = 1;
    // Sends that each get their full wait: the one after them fails the run.
    std::int32_t Attempts = 1;
    std::uint32_t WaitMilliseconds = 0;    // how long one send is waited for
    std::uint32_t NextInMilliseconds = 0;  // until the next send
    // SentAgain: the device had reported the send before as failed, so it was answered.
    bool AfterRefusal = false;
};

}  // namespace zov
