// Test-only views into the SDL kit: pixels of the current draw target, the mouse buttons,
// the text cache and the sound device. The program never includes this.
#pragma once

#include "platform/kit.h"

namespace kit::sdltest {

// Colour (0xRRGGBB) of one logical pixel of the current draw target, read before
// presentFrame: at its middle, in the target's own pixels when the window is scaled.
Colour readPixel(int x, int y);
// Colour of one of the current draw target's own pixels (the window's real ones).
Colour readOutputPixel(int x, int y);
// Window pixels to one logical pixel now.
double outputScale();
// Resizes the window as a user would, and follows it at once.
void resizeWindow(int width, int height);
// Redraws the surfaces at the window's scale now, not once the size has stood a while.
void settleNow();
// SDL's id of the window (for events made up by a test).
unsigned windowId();
// The kit's mouse buttons (getMouseButtons) for SDL's mask of held buttons.
int mouseButtonsFromSdl(unsigned mask);
// Frames actually presented since start (frames that drew what the window showed are not).
int presentCount();
// How many texts have been rasterised since start (cache hits do not count).
int textRasterCount();
// Entries held by the rendered-text cache.
int textCacheSize();
// Font faces open now: sizes of one face share it.
int openFaceCount();
// The device buffer in frames SDL granted, or 0 when the kit runs silent.
int audioBufferFrames();
// Channels of the open device (0 when silent).
int audioChannels();
// The frames wait for input rather than a frame's time: the picture has stood still,
// with no input, for two seconds.
bool resting();
// Closes the device after `ms` with nothing to play, whatever the driver (the dummy and
// disk drivers are otherwise kept open); until the kit stops.
void closeAudioWhenIdleFor(double ms);
// Whether the device is open now (it is closed while idle, and when silent).
bool audioDeviceOpen();

}  // namespace kit::sdltest
