/* Preloaded into a program (LD_PRELOAD) to hold back its first opening of one file, so a
 * test can put another process's work in between without any hook in the program.
 *
 *   SLOW_OPEN_NAME     the file's name (its path's last part), e.g. history.db
 *   SLOW_OPEN_RELEASE  a path: the opening goes ahead once something is there...
 *   SLOW_OPEN_SECONDS  ...or after this many seconds (3 when not set), whichever is first
 *
 * Just before it waits it writes "slow_open: holding <path>" to standard error, and
 * "slow_open: released <path>" once it goes on. Every other opening passes straight
 * through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static atomic_int held;

static void say(const char* what, const char* path) {
    const char* parts[] = {"slow_open: ", what, " ", path, "\n"};
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
        ssize_t ignored = write(2, parts[i], strlen(parts[i]));
        (void)ignored;
    }
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void holdBack(const char* path) {
    const char* name = getenv("SLOW_OPEN_NAME");
    if (!name || !*name || !path) return;
    const char* slash = strrchr(path, '/');
    if (strcmp(slash ? slash + 1 : path, name) != 0) return;
    if (atomic_exchange(&held, 1)) return;  /* once */

    const char* release = getenv("SLOW_OPEN_RELEASE");
    const char* seconds = getenv("SLOW_OPEN_SECONDS");
    const double until = now() + (seconds && *seconds ? atof(seconds) : 3.0);
    say("holding", path);
    const struct timespec step = {0, 10 * 1000 * 1000};
    struct stat info;
    while (now() < until && !(release && *release && stat(release, &info) == 0)) nanosleep(&step, NULL);
    say("released", path);
}

/* The mode is there only when the flags make a file. */
static int needsMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenAtFn)(int, const char*, int, ...);
typedef int (*OpenCheckedFn)(const char*, int);

#define NEXT(type, name) ((type)dlsym(RTLD_NEXT, name))

/* The mode, read from the variadic arguments after `flags` when the flags make a file. */
#define TAKE_MODE(flags)                                        \
    mode_t mode = 0;                                            \
    if (needsMode(flags)) {                                     \
        va_list args;                                           \
        va_start(args, flags);                                  \
        mode = (mode_t)va_arg(args, int);                       \
        va_end(args);                                           \
    }

#define PASS_OPEN(symbol)                                       \
    int symbol(const char* path, int flags, ...) {              \
        TAKE_MODE(flags)                                        \
        holdBack(path);                                         \
        return NEXT(OpenFn, #symbol)(path, flags, mode);        \
    }

#define PASS_OPENAT(symbol)                                     \
    int symbol(int dir, const char* path, int flags, ...) {     \
        TAKE_MODE(flags)                                        \
        holdBack(path);                                         \
        return NEXT(OpenAtFn, #symbol)(dir, path, flags, mode); \
    }

/* What a program built with _FORTIFY_SOURCE calls for an opening without a mode. */
#define PASS_OPEN_CHECKED(symbol)                               \
    int symbol(const char* path, int flags) {                   \
        holdBack(path);                                         \
        return NEXT(OpenCheckedFn, #symbol)(path, flags);       \
    }

PASS_OPEN(open)
PASS_OPEN(open64)
PASS_OPENAT(openat)
PASS_OPENAT(openat64)
PASS_OPEN_CHECKED(__open_2)
PASS_OPEN_CHECKED(__open64_2)
