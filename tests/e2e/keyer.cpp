// Keys a schedule through XTEST at exact times, for the end-to-end cases that key Morse in
// real time. A Python loop that sleeps between presses is late whenever the machine is busy;
// this waits for each edge's own deadline on the monotonic clock (clock_nanosleep, absolute),
// with real-time priority where the user may have it, so a compiler next door cannot
// stretch a mark.
//
//   velkaro_keyer [--start MONOTONIC_S] < schedule
//
// The schedule has one edge a line: `MS down|up KEYSYM`, MS counted from the start (by
// default, when the schedule has been read). For each edge it prints
// `MS down|up KEYSYM SENT_MS SERVER_MS`: when the edge actually went to the X server, and
// the server's own time stamp of it, as the window with the keyboard focus got it (a key
// event may go to several clients' selections; `-` when it could not be seen). DISPLAY
// names the display. Exit 0, or 1 with one line on standard error.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Edge {
    double ms;
    bool down;
    std::string keysym;
    unsigned keycode = 0;
};

double monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void sleepUntil(double ms) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1000.0);
    t.tv_nsec = static_cast<long>((ms - t.tv_sec * 1000.0) * 1e6);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// Real-time scheduling as root; elsewhere the ordinary kind, which is still far closer than
// a script's sleeps.
void preferRealTime() {
    sched_param param{};
    param.sched_priority = 50;
    sched_setscheduler(0, SCHED_FIFO, &param);
}

bool readSchedule(std::istream& in, std::vector<Edge>& edges) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream words(line);
        Edge edge;
        std::string direction;
        if (!(words >> edge.ms >> direction >> edge.keysym) || (direction != "down" && direction != "up")) {
            std::cerr << "velkaro_keyer: line " << number << " is not `MS down|up KEYSYM`: " << line << "\n";
            return false;
        }
        edge.down = direction == "down";
        edges.push_back(edge);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double startMs = -1.0;
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0) {
        startMs = std::atof(argv[2]) * 1000.0;
    } else if (argc != 1) {
        std::cerr << "usage: velkaro_keyer [--start MONOTONIC_S] < schedule\n";
        return 1;
    }
    std::vector<Edge> edges;
    if (!readSchedule(std::cin, edges)) return 1;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "velkaro_keyer: cannot open the display\n";
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::cerr << "velkaro_keyer: the display has no XTEST\n";
        return 1;
    }
    for (Edge& edge : edges) {
        const KeySym sym = XStringToKeysym(edge.keysym.c_str());
        edge.keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (edge.keycode == 0) {
            std::cerr << "velkaro_keyer: no key for " << edge.keysym << "\n";
            return 1;
        }
    }

    // Watch the focused window's keys too, for the server's stamps of what we send.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const bool watching = focus != None && focus != PointerRoot;
    if (watching) XSelectInput(display, focus, KeyPressMask | KeyReleaseMask);
    XSync(display, False);

    preferRealTime();
    if (startMs < 0) startMs = monotonicMs();
    std::vector<double> sent;
    sent.reserve(edges.size());
    for (const Edge& edge : edges) {
        sleepUntil(startMs + edge.ms);
        XTestFakeKeyEvent(display, edge.keycode, edge.down ? True : False, CurrentTime);
        XFlush(display);
        sent.push_back(monotonicMs() - startMs);
    }
    XSync(display, False);
    // The focused window's key events since the selection: ours are the last ones (a release
    // of a key let go before may come first).
    // The server delivers faked input after answering the requests that made it: take the
    // events until none has come for a while.
    std::vector<XKeyEvent> seen;
    double quietSince = monotonicMs();
    while (watching && monotonicMs() - quietSince < 200.0) {
        if (XPending(display) == 0) {
            sleepUntil(monotonicMs() + 5.0);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress || event.type == KeyRelease) seen.push_back(event.xkey);
        quietSince = monotonicMs();
    }
    // Without detectable auto-repeat, a client is also sent a release of the same key with
    // the same time just before each press; the program asks for detectable auto-repeat and
    // never sees those. They are no edge of ours.
    std::vector<XKeyEvent> keys;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const bool repeatRelease = seen[i].type == KeyRelease && i + 1 < seen.size() &&
                                   seen[i + 1].type == KeyPress && seen[i + 1].keycode == seen[i].keycode &&
                                   seen[i + 1].time == seen[i].time;
        if (!repeatRelease) keys.push_back(seen[i]);
    }
    std::vector<Time> stamps;
    if (keys.size() >= edges.size()) {
        const std::size_t first = keys.size() - edges.size();
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const XKeyEvent& key = keys[first + i];
            if (key.keycode != edges[i].keycode || (key.type == KeyPress) != edges[i].down) break;
            stamps.push_back(key.time);
        }
    }
    XCloseDisplay(display);
    const bool stamped = stamps.size() == edges.size();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        std::printf("%.3f %s %s %.3f ", edges[i].ms, edges[i].down ? "down" : "up", edges[i].keysym.c_str(), sent[i]);
        if (stamped)
            std::printf("%lu\n", static_cast<unsigned long>(stamps[i]));
        else
            std::printf("-\n");
    }
    return 0;
}
