// A keyed mark: a span along the tape's direction of travel. The open mark is the one
// still being keyed; its end stays on the pen.
#pragma once

struct TapeMark {
    double start = 0.0;
    double end = 0.0;
    bool open = false;
};
