// The run state of a programming run.
#pragma once

#include <cstdint>

namespace zov {

enum TFlashState : std::uint8_t {
    ssRestart = 0,
    ssDipSwitch = 1,
    ssPortSelect = 2,
    ssIdentify = 3,
    ssImageNotNewer = 4,
    ssImageSame = 5,
    ssImageNewer = 6,
    ssWrongDevice = 7,
    // 8 is not used by any transition.
    ssLoaderProbe = 9,
    // 10 is not used by any transition.
    ssLoaderFound = 11,
    ssErase1 = 12,
    ssErase1Done = 13,
    ssErase2 = 14,
    ssEraseDone = 15,
    // 16 is not used by any transition.
    ssWriteStart = 17,
    ssWriteInit = 18,
    ssWriteRecord = 19,
    ssRecordAcked = 20,
    ssWriteEnd = 21,
    ssFinalize = 22,
    ssDone = 23,
    ssFailed = 24,
    ssFailedShown = 25,
};

const char* FlashStateName(TFlashState State);

}  // namespace zov
