// What the SDL kit's parts (window, drawing, text, sound, input) share with each other:
// the renderer, the blend state, and the opening and closing of each part by start/shutdown.
#pragma once

#include <SDL.h>

#include <cstdint>

#include <string>

namespace sdlkit {

// The renderer while the kit is started, else null.
SDL_Renderer* renderer();
// Window pixels to one logical pixel: the picture's scale in the window now.
double outputScale();
// After the window was moved, resized, maximised, restored, shown or minimised: follows
// what the user did to it (its size, place, full screen) and the scale the picture is drawn at.
void windowChanged();

// Drawing: opacity (0..255) of lines, boxes and text under the current blend mode.
Uint8 shapeAlpha();
void closeImages();
// The surfaces at a new output scale: each is redrawn at it from what it holds.
void rescaleSurfaces(double scale);
// The kit's draw target (kit::backBuffer or a surface handle).
int drawTarget();
// Pixels of the target (kit::backBuffer or a surface handle) to one logical pixel.
double targetScale(int target);
// Where a texture of pxW x pxH pixels at `scale` pixels a logical one lands with its top-left
// corner at (x, y), in logical pixels, on a target of `targetScale`: the corner on a whole
// pixel of the target. A quarter pixel more keeps SDL, which cuts the scaled size to whole
// pixels, from losing a row.
SDL_FRect landing(double x, double y, int pxW, int pxH, double scale, double targetScale);
// The target's pixel where logical position v begins at a scale: every edge is cut down the
// same way, so shapes side by side meet and the last row stays inside the picture.
long pixelEdge(double v, double scale);
// Points the renderer at a draw target (kit::backBuffer or a surface handle).
void setRenderTargetTo(int target);

// Text: fonts need TTF_Init; closing frees the fonts and the cache of rendered text.
void openText();
void closeText();
// The window's new scale: the cache of rendered text holds as many more pixels.
void textScale(double scale);

// Sound: opens the device if it can (silence otherwise); closing frees every voice.
void openSound();
void closeSound();
// Once a frame: closes the device after a while with nothing to play.
void idleSound();

// Input: quit requests and signal handlers. The handlers come first, before SDL starts,
// so a quit signal during the start is not lost and SDL sets none of its own.
void catchQuitSignals();
void openInput();
void closeInput();
// A quit signal came since the kit started.
bool quitSignalled();
// Waits up to ms for events and takes every one that came, for the next processMessages,
// telling the input watch of keys and buttons as they come; false when none came in time.
bool waitForInput(Uint32 ms);
// Every SDL event taken so far, by the frame wait and by processMessages.
std::uint64_t eventsTaken();

// The display going away (DisplayWatch.cpp): on X11, from the window's opening on, a lost
// connection, an error about the destroyed window or its DestroyNotify ends the process
// through the program's handler (kit::setDisplayLostHandler). The window is let go before
// it is destroyed; the connection only after SDL quit, as quitting talks to the display.
void watchDisplay(SDL_Window* window);
void stopWatchingWindow();
void stopWatchingDisplay();

// On X11, key and button events are timed by the X server (ServerTime.cpp, started and
// stopped with the display watch); once a frame this asks the server for its time when
// the last asking is a while ago.
void refreshServerTime();

// The one line on standard error for a file that could not be loaded.
void reportMissing(const char* kind, const std::string& path);

}  // namespace sdlkit
