// What a practice mode gets to see and touch in one frame.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/SideTone.h"
#include "core/Settings.h"
#include "input/FrameInput.h"
#include "input/StraightKey.h"

struct ModeFrame {
    const FrameInput& input;
    const Settings& settings;
    double drawSpeed;  // the current mode's drawing speed, pixels a frame (random send: a 60th of a second)
    std::int32_t nowMs;
    bool keyHeld;     // the straight key is down in this frame (a tap between frames included)
    bool keyPressed;  // the straight key's edges in this frame
    bool keyReleased;
    std::int32_t keyDownMs;  // when the press went down, from its event (nowMs without one)
    std::int32_t keyUpMs;    // when the release came up, likewise
    // The straight key's edges in this frame with their events' times, oldest first: the
    // keying to the millisecond, where the flags above are the frame's view of it.
    const std::vector<KeyEdge>& keyEdges;
    bool demoOn;
    SideTone& tone;
};
