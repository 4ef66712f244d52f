/* Key-to-tone delay: presses a key in a program's window through XTEST and records the
 * PulseAudio null sink's monitor in chunks of 64 samples, each timestamped on arrival.
 * Prints the delay from each press to the first loud sample and from each release to
 * silence (the sample after the last loud one), as median, minimum and maximum in ms.
 *   keytone (--pid PID | --title TEXT) [--key KEYSYM] [--presses N] [--hold MS]
 *           [--gap MS] [--device SOURCE] [--threshold LEVEL]
 * --gap: the silence before each press (default 300 to 500 ms, at random); a long gap
 * measures the first tone after the program has been quiet for that long.               */
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pthread.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "xwindows.h"

enum { chunkSamples = 64, sampleRate = 44100, maxChunks = 1 << 17 };

/* One recorded chunk: when its last sample arrived, and its first and last loud sample. */
typedef struct {
    double endMs;
    int firstLoud, lastLoud; /* -1 when the chunk is quiet */
} Chunk;

static Chunk chunks[maxChunks];
static atomic_int chunkCount;
static atomic_int recording = 1;
static int threshold = 1000;
static const char* device = "null.monitor";
static pa_simple* stream;

static double sampleMs(const Chunk* c, int index) {
    return c->endMs - (chunkSamples - index) * 1000.0 / sampleRate;
}

static void* record(void* unused) {
    (void)unused;
    short buffer[chunkSamples];
    int error;
    while (atomic_load(&recording)) {
        if (pa_simple_read(stream, buffer, sizeof buffer, &error) < 0) {
            fprintf(stderr, "keytone: recording failed: %s\n", pa_strerror(error));
            break;
        }
        const int n = atomic_load(&chunkCount);
        if (n >= maxChunks) break;
        Chunk* c = &chunks[n];
        c->endMs = nowMs();
        c->firstLoud = c->lastLoud = -1;
        for (int i = 0; i < chunkSamples; ++i) {
            if (abs(buffer[i]) < threshold) continue;
            if (c->firstLoud < 0) c->firstLoud = i;
            c->lastLoud = i;
        }
        atomic_store(&chunkCount, n + 1);
    }
    return NULL;
}

/* The first loud sample after `from`, or -1. */
static double firstLoudAfter(double from, double until) {
    const int n = atomic_load(&chunkCount);
    for (int i = 0; i < n; ++i) {
        const Chunk* c = &chunks[i];
        if (c->endMs < from || c->firstLoud < 0) continue;
        if (sampleMs(c, c->lastLoud) < from) continue;
        for (int s = c->firstLoud; s <= c->lastLoud; ++s) {
            const double t = sampleMs(c, s);
            if (t >= from) return t <= until ? t : -1.0;
        }
    }
    return -1.0;
}

/* Where silence starts after `from`: the sample after the last loud one before the first
 * wholly quiet chunk; -1 if the sound never stops before `until`. */
static double silenceAfter(double from, double until) {
    const int n = atomic_load(&chunkCount);
    double lastLoud = from;
    for (int i = 0; i < n; ++i) {
        const Chunk* c = &chunks[i];
        if (c->endMs < from) continue;
        if (c->endMs > until) return -1.0;
        if (c->firstLoud < 0) return lastLoud;
        lastLoud = sampleMs(c, c->lastLoud + 1);
    }
    return -1.0;
}

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static void summarise(const char* what, double* values, int n) {
    if (n == 0) {
        printf("%s none", what);
        return;
    }
    qsort(values, (size_t)n, sizeof *values, compare);
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    printf("%s %.1f %.1f %.1f", what, median, values[0], values[n - 1]);
}

static void sleepMs(double ms) { usleep((useconds_t)(ms * 1000.0)); }

int main(int argc, char** argv) {
    pid_t pid = 0;
    const char* title = NULL;
    const char* keyName = "z";
    int presses = 30;
    double holdMs = 250.0;
    double gapMs = 0.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--pid")) pid = (pid_t)atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--title")) title = argv[i + 1];
        else if (!strcmp(argv[i], "--key")) keyName = argv[i + 1];
        else if (!strcmp(argv[i], "--presses")) presses = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--hold")) holdMs = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--gap")) gapMs = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--device")) device = argv[i + 1];
        else if (!strcmp(argv[i], "--threshold")) threshold = atoi(argv[i + 1]);
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "keytone: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    int ev, er, major, minor;
    if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) {
        fprintf(stderr, "keytone: the X server has no XTEST\n");
        return 1;
    }
    const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(keyName));
    Window w = 0;
    for (double start = nowMs(); !w && nowMs() - start < 10000.0; sleepMs(50)) w = findTopLevel(d, pid, title);
    if (!w) {
        fprintf(stderr, "keytone: window not found\n");
        return 1;
    }
    /* Keys go to the window under the pointer when there is no window manager; focus it too. */
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    int cx, cy;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &cx, &cy, &child);
    XTestFakeMotionEvent(d, -1, cx, cy, 0);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);

    const pa_sample_spec spec = {PA_SAMPLE_S16LE, sampleRate, 1};
    const pa_buffer_attr attr = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1,
                                 chunkSamples * sizeof(short)};
    int error;
    stream = pa_simple_new(NULL, "keytone", PA_STREAM_RECORD, device, "monitor", &spec, NULL, &attr, &error);
    if (!stream) {
        fprintf(stderr, "keytone: cannot record %s: %s\n", device, pa_strerror(error));
        return 1;
    }
    pthread_t recorder;
    pthread_create(&recorder, NULL, record, NULL);
    sleepMs(500);

    double* toTone = calloc((size_t)presses, sizeof(double));
    double* toSilence = calloc((size_t)presses, sizeof(double));
    int tones = 0, silences = 0, missed = 0;
    srand(7);
    /* One press first to wake the sound path; it is not counted. */
    for (int i = -1; i < presses; ++i) {
        /* a random phase against the program's frames */
        sleepMs((gapMs > 0.0 && i >= 0 ? gapMs - 300.0 : 300.0) + rand() % 200);
        XTestFakeKeyEvent(d, key, True, 0);
        XFlush(d);
        const double pressed = nowMs();
        sleepMs(holdMs);
        XTestFakeKeyEvent(d, key, False, 0);
        XFlush(d);
        const double released = nowMs();
        sleepMs(300.0);
        if (i < 0) continue;
        const double tone = firstLoudAfter(pressed, released);
        const double silence = silenceAfter(released, released + 300.0);
        if (tone < 0) ++missed;
        else toTone[tones++] = tone - pressed;
        if (silence >= 0) toSilence[silences++] = silence - released;
    }
    atomic_store(&recording, 0);
    pthread_join(recorder, NULL);
    pa_simple_free(stream);

    summarise("press_to_tone_ms", toTone, tones);
    printf(" ");
    summarise("release_to_silence_ms", toSilence, silences);
    printf(" missed %d\n", missed);
    XCloseDisplay(d);
    return missed == presses ? 1 : 0;
}
