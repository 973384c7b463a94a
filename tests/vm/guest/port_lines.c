/* Guest helper of the VM cases: what the driver says of a port's modem control lines
 * (TIOCMGET), from a descriptor of its own. With --wait-held SECONDS it first waits until
 * another program holds the port's lock, so that the lines are the holder's; it waits with
 * the port closed, read from /proc/locks, since zovflash refuses a port that another
 * program has open.
 * Prints "dtr=D rts=R held=H"; exit 1 when the port cannot be asked. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

static int held_by_another(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);
        return 0;
    }
    return errno == EWOULDBLOCK;
}

/* A flock on the port's node, as /proc/locks lists it: "N: FLOCK ADVISORY WRITE PID
 * MAJ:MIN:INODE 0 EOF", the file system's device numbers in hex. */
static int locked_in_proc(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        return 0;
    }
    FILE *locks = fopen("/proc/locks", "r");
    if (!locks) {
        return 0;
    }
    char line[256];
    int found = 0;
    while (!found && fgets(line, sizeof line, locks)) {
        char kind[16];
        unsigned maj = 0, min = 0;
        unsigned long ino = 0;
        if (sscanf(line, "%*d: %15s %*s %*s %*d %x:%x:%lu", kind, &maj, &min, &ino) == 4 &&
            strcmp(kind, "FLOCK") == 0 && maj == major(st.st_dev) && min == minor(st.st_dev) &&
            ino == st.st_ino) {
            found = 1;
        }
    }
    fclose(locks);
    return found;
}

int main(int argc, char **argv) {
    if (argc != 2 && !(argc == 4 && strcmp(argv[2], "--wait-held") == 0)) {
        fprintf(stderr, "usage: port_lines PORT [--wait-held SECONDS]\n");
        return 2;
    }
    if (argc == 4) {
        const long looks = atol(argv[3]) * 100;
        const struct timespec pause = {0, 10 * 1000 * 1000};
        for (long i = 0; !locked_in_proc(argv[1]) && i < looks; i++) {
            nanosleep(&pause, NULL);
        }
    }
    int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    int held = held_by_another(fd);
    int status = 0;
    if (ioctl(fd, TIOCMGET, &status) != 0) {
        perror("TIOCMGET");
        return 1;
    }
    printf("dtr=%d rts=%d held=%d\n", !!(status & TIOCM_DTR), !!(status & TIOCM_RTS), held);
    return 0;
}
