/* Finding a program's top-level window on the X display, shared by the measuring tools:
 * by the pid in _NET_WM_PID, or else by a part of its title. */
#ifndef VELKARO_BENCH_XWINDOWS_H
#define VELKARO_BENCH_XWINDOWS_H

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

/* Windows come and go while we look at them; a vanished one is simply passed over. */
static inline int ignoreXError(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static inline double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* The pid the window's client wrote into _NET_WM_PID, or 0. */
static inline pid_t windowPid(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    pid_t pid = 0;
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = (pid_t)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

static inline int titleContains(Display* d, Window w, const char* part) {
    char* name = NULL;
    int found = 0;
    if (XFetchName(d, w, &name) && name) {
        found = strstr(name, part) != NULL;
        XFree(name);
    }
    return found;
}

/* A mapped top-level window of the process `pid` (when non-zero) or whose title holds
 * `title` (when not NULL); 0 when there is none yet. */
static inline Window findTopLevel(Display* d, pid_t pid, const char* title) {
    Window root, parent, *children = NULL, found = 0;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned int i = n; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
            continue;
        if ((pid && windowPid(d, children[i]) == pid) || (title && titleContains(d, children[i], title)))
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

#endif
