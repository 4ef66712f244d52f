// Start-up, one frame and shut-down of the program, split so that a test can run
// the real frame loop frame by frame on the headless kit.
#pragma once

namespace frameLoop {

// Configures and starts the kit, builds the App and its components.
// Returns 0, or -1 when the kit could not start (nothing else is created then).
int startUp();
// Processes window messages and, unless the program must quit, runs one frame.
// Returns false once the program must quit (no frame was run then).
bool runFrame();
// Destroys the App (saving the settings) and shuts the kit down.
void shutDown();

// The frame-rate readout, for tests.
bool fpsShown();
double fpsValue();

}  // namespace frameLoop
