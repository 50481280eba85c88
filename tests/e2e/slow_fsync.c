/* Preloaded into the program by the slow-disk test: every fsync and fdatasync takes 400 ms
   before doing its work, as on a busy or sleeping disk. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

static void hold(void) {
    struct timespec rest = {0, 400 * 1000 * 1000};
    while (nanosleep(&rest, &rest) != 0) {
    }
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    hold();
    return real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    hold();
    return real(fd);
}
