// The keys that scroll a tape, as the mode's key table names them: back to earlier marks
// and on again, each a step as its key goes down and then every few frames while it is
// held, and back to where the tape was.
#pragma once

#include "input/FrameInput.h"
#include "input/Keymap.h"

class PageKeys {
public:
    struct Steps {
        bool on = false;    // a step on, towards the newest marks
        bool back = false;  // a step back, towards earlier marks
        bool home = false;
    };
    // Once a frame.
    Steps read(const FrameInput& in, KeyContext keys);

private:
    int repeatFrame_ = 0;
};
