// Test fixture, preloaded (LD_PRELOAD) into one zovflash by the station tests: a record
// file on a file system that hangs (a frozen one) never returns from fsync. Every fsync of
// the process hangs; zovflash syncs nothing but its record file.
#include <unistd.h>

extern "C" int fsync(int) {
    for (;;) {
        ::pause();
    }
}
