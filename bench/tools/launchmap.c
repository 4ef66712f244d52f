/* Launch to window mapped: forks the program, waits for the MapNotify of its top-level
 * window (told by _NET_WM_PID, or the first normal top-level window mapped) and prints
 * the milliseconds from the fork. With --keep the program is left running and its pid
 * printed after the time; otherwise it is ended (SIGTERM) and reaped.
 *   launchmap [--keep] [--timeout MS] -- program [arguments...]                      */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xwindows.h"

int main(int argc, char** argv) {
    int keep = 0, first = 1;
    double timeoutMs = 20000.0;
    for (; first < argc; ++first) {
        if (!strcmp(argv[first], "--keep")) keep = 1;
        else if (!strcmp(argv[first], "--timeout") && first + 1 < argc) timeoutMs = atof(argv[++first]);
        else if (!strcmp(argv[first], "--")) { ++first; break; }
        else break;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: launchmap [--keep] [--timeout MS] -- program [args...]\n");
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
    (void)candidate;
    if (keep) {
        printf("%.1f %d\n", mapped - start, (int)child);
        return 0;
    }
    printf("%.1f\n", mapped - start);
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
