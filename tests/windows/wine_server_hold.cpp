// Says that it runs, then sleeps until it is killed. While it runs, the Wine server stays
// up, and with it the volatile keys of the registry (the serial device map) that a test
// has set.
#include <windows.h>

#include <cstdio>

int main() {
    std::puts("holding");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
