/*
 * Turns a run state into the text of its enumerator. The switch has no default label, so a
 * compiler that checks enum switches can point out a state added without a name here. Each result
 * is a string literal, which lives as long as the program and must not be freed by the caller.
 */
#include "protocol/flash_state.h"

namespace zov {

const char* FlashStateName(TFlashState State) {
    switch (State) {
        case ssRestart:
            return "ssRestart";
        case ssDipSwitch:
            return "ssDipSwitch";
        case ssPortSelect:
            return "ssPortSelect";
        case ssIdentify:
            return "ssIdentify";
        case ssImageNotNewer:
            return "ssImageNotNewer";
        case ssImageSame:
            return "ssImageSame";
        case ssImageNewer:
            return "ssImageNewer";
        case ssWrongDevice:
            return "ssWrongDevice";
        case ssLoaderProbe:
            return "ssLoaderProbe";
        case ssLoaderFound:
            return "ssLoaderFound";
        case ssErase1:
            return "ssErase1";
        case ssErase1Done:
            return "ssErase1Done";
        case ssErase2:
            return "ssErase2";
        case ssEraseDone:
            return "ssEraseDone";
        case ssWriteStart:
            return "ssWriteStart";
        case ssWriteInit:
            return "ssWriteInit";
        case ssWriteRecord:
            return "ssWriteRecord";
        case ssRecordAcked:
            return "ssRecordAcked";
        case ssWriteEnd:
            return "ssWriteEnd";
        case ssFinalize:
            return "ssFinalize";
        case ssDone:
            return "ssDone";
        case ssFailed:
            return "ssFailed";
        case ssFailedShown:
            return "ssFailedShown";
    }
    // Reached by values without an enumerator, such as 8, 10 and 16, so the caller gets printable
    // text for these too.
    return "(unused)";
}

}  // namespace zov
