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
// `MS down|up KEYSYM SENT_MS`: when the edge actually went to the X server. DISPLAY names
// the display. Exit 0, or 1 with one line on standard error.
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
    XCloseDisplay(display);
    for (std::size_t i = 0; i < edges.size(); ++i)
        std::printf("%.3f %s %s %.3f\n", edges[i].ms, edges[i].down ? "down" : "up", edges[i].keysym.c_str(), sent[i]);
    return 0;
}
