/* Launch to window mapped: forks the program, waits for the MapNotify of its top-level
 * window (told by _NET_WM_PID, or the first normal top-level window mapped) and prints
 * the milliseconds from the fork. With --frame it also prints, after that, the
 * milliseconds from the fork to the first frame (a window is mapped before the program
 * has drawn anything into it) and the CPU time its main thread had used by then, which
 * other work on the machine hardly changes. With --keep the program is left running and
 * its pid printed after the times; otherwise it is ended (SIGTERM) and reaped.
 *   launchmap [--keep] [--frame] [--settle MS] [--timeout MS] -- program [arguments...]
 * --settle: how long the picture is watched after the map (default 1500 ms); the program
 * must show its first picture within it and keep it still until its end.            */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xwindows.h"

enum { framePoints = 3, maxReads = 1 << 16 };

typedef struct {
    double at, cpuMs;
    unsigned long pixel[framePoints];
} PixelRead;

static PixelRead reads[maxReads];

/* The CPU time of the process's main thread so far (the first field of its schedstat). */
static double mainThreadCpuMs(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/schedstat", (int)pid);
    FILE* f = fopen(path, "r");
    unsigned long long ns = 0;
    if (f) {
        if (fscanf(f, "%llu", &ns) != 1) ns = 0;
        fclose(f);
    }
    return ns / 1e6;
}

/* Before its first frame the window shows whatever was beneath it (no background is
 * set), so the first frame is found from the end: the earliest read from which a few
 * pixels show what they show when the watch ends, the program's first picture being
 * still while nothing moves. Reads every millisecond; null when the pixels never settled. */
static const PixelRead* firstFrame(Display* d, Window w, pid_t pid, double start, double settleMs) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return NULL;
    const int xs[framePoints] = {a.width / 2, a.width / 4, a.width * 3 / 4};
    const int ys[framePoints] = {a.height / 2, a.height / 4, a.height * 3 / 4};
    int n = 0;
    for (const double end = nowMs() + settleMs; n < maxReads && nowMs() < end; usleep(1000)) {
        PixelRead* r = &reads[n++];
        r->at = nowMs() - start;
        r->cpuMs = mainThreadCpuMs(pid);
        for (int i = 0; i < framePoints; ++i) {
            XImage* image = XGetImage(d, w, xs[i], ys[i], 1, 1, AllPlanes, ZPixmap);
            r->pixel[i] = image ? XGetPixel(image, 0, 0) : ~0ul;
            if (image) XDestroyImage(image);
        }
    }
    if (n < 2) return NULL;
    int first = n - 1;
    while (first > 0 && !memcmp(reads[first - 1].pixel, reads[n - 1].pixel, sizeof reads[0].pixel)) --first;
    /* Settled only at the last read: the program was still drawing its first picture. */
    return first == n - 1 ? NULL : &reads[first];
}

int main(int argc, char** argv) {
    int keep = 0, frame = 0, first = 1;
    double timeoutMs = 20000.0, settleMs = 1500.0;
    for (; first < argc; ++first) {
        if (!strcmp(argv[first], "--keep")) keep = 1;
        else if (!strcmp(argv[first], "--frame")) frame = 1;
        else if (!strcmp(argv[first], "--settle") && first + 1 < argc) settleMs = atof(argv[++first]);
        else if (!strcmp(argv[first], "--timeout") && first + 1 < argc) timeoutMs = atof(argv[++first]);
        else if (!strcmp(argv[first], "--")) { ++first; break; }
        else break;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: launchmap [--keep] [--frame] [--settle MS] [--timeout MS] -- program [args...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "launchmap: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    /* Top-level windows are the root's children: their mapping reaches us as MapNotify. */
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    const double start = nowMs();
    pid_t child = fork();
    if (child == 0) {
        /* Our standard output carries only the result: a caller reading it to the end must
         * not wait for the program too. */
        dup2(2, 1);
        execvp(argv[first], argv + first);
        _exit(127);
    }
    double mapped = -1.0;
    Window candidate = 0;
    while (mapped < 0 && nowMs() - start < timeoutMs) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != MapNotify || e.xmap.override_redirect || mapped >= 0) continue;
            const double t = nowMs();
            pid_t owner = windowPid(d, e.xmap.window);
            if (owner == child || owner == 0) {
                mapped = t;
                candidate = e.xmap.window;
            }
        }
        if (mapped < 0) {
            int status;
            if (waitpid(child, &status, WNOHANG) == child) {
                fprintf(stderr, "launchmap: the program ended before mapping a window\n");
                return 1;
            }
            usleep(200);
        }
    }
    if (mapped < 0) {
        fprintf(stderr, "launchmap: no window mapped within %.0f ms\n", timeoutMs);
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
        return 1;
    }
    char times[64];
    snprintf(times, sizeof times, "%.1f", mapped - start);
    if (frame) {
        const PixelRead* drawn = firstFrame(d, candidate, child, start, settleMs);
        if (!drawn) {
            fprintf(stderr, "launchmap: the picture did not settle within %.0f ms of the map\n", settleMs);
            kill(child, SIGKILL);
            waitpid(child, NULL, 0);
            return 1;
        }
        snprintf(times + strlen(times), sizeof times - strlen(times), " %.1f %.1f", drawn->at, drawn->cpuMs);
    }
    if (keep) {
        printf("%s %d\n", times, (int)child);
        return 0;
    }
    printf("%s\n", times);
    fflush(stdout);
    kill(child, SIGTERM);
    for (int i = 0; i < 300 && waitpid(child, NULL, WNOHANG) != child; ++i) usleep(10000);
    if (waitpid(child, NULL, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    XCloseDisplay(d);
    return 0;
}
