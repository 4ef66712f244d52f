// A keyed mark: a span along the tape's direction of travel. The open mark is the one
// still being keyed; its end stays on the pen.
#pragma once

#include <cstdint>

struct TapeMark {
    double start = 0.0;
    double end = 0.0;
    bool open = false;
    std::int32_t downMs = 0;  // when its press went down: what the decoder's readings refer to
};
