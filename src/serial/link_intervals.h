// The serial layer's fixed waits, kept together so that a test can choose values far from
// its own sleeps; the program always uses the defaults.
#pragma once

#include <chrono>

namespace zov {

struct TLinkIntervals {
    // A read ends when more than this passes between two received bytes.
    std::chrono::milliseconds ByteGap{250};
    // Bytes that a dispatch left unread are reported again after this pause.
    std::chrono::milliseconds LeftOverPause{250};
    // The event thread's pause after a hung-up line or a failed wait, so that it does not
    // spin on a line that keeps reporting.
    std::chrono::milliseconds FailedWaitPause{100};
};

}  // namespace zov
