// Test controls of the headless kit: script the keyboard, mouse, wheel and clock,
// and read back what the program drew and which sounds it played.
// Only tests include this; the program itself sees nothing but kit.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit.h"

namespace headless {

enum class Op { image, imageCentred, line, box, text, formattedText };

// One recorded drawing operation, with the target it went to.
struct DrawOp {
    Op op;
    int target;  // kit::backBuffer or a surface handle
    int handle;  // image or font handle; -1 for lines and boxes
    int x1, y1, x2, y2;
    kit::Colour colour;
    bool filled;           // boxes
    kit::Blend blend;      // blend mode in force
    std::uint8_t opacity;  // as setBlendMode was given it
    std::string text;  // text and formattedText (formatted result)
};

// A timed span given to playSoundSpan; cancelled when cancelSoundSpans came before its end.
struct SoundSpan {
    double startMs;
    double lengthMs;
    bool cancelled = false;
    double endMs() const { return startMs + lengthMs; }
};

struct SoundState {
    bool loaded = false;
    std::string path;
    bool playing = false;
    int frequency = 44100;
    int timesStarted = 0;
    int timesStopped = 0;
    std::vector<SoundSpan> spans;  // every span given, in order
    int timesCancelled = 0;
    // Spans not cancelled that cover `ms`.
    bool spanAt(double ms) const;
};

// Back to a fresh kit: no images, sounds, fonts, keys, clock at 0, empty log.
// The files named "missing" by failFile() stay missing.
void reset();

// Input.
void pressKey(int code);
void releaseKey(int code);
void releaseAllKeys();
void moveMouse(int x, int y);
// The held buttons (kit::mouseLeft | mouseMiddle | mouseRight); each change is an event.
void setMouseButtons(int buttons);
// Text typed now (UTF-8), as a keyboard layout or an input method hands it over: the next
// processMessages gathers it into kit::textEvents(). It presses no key.
void typeText(const std::string& text);
// Adds whole notches (forward positive) to the wheel.
void turnWheel(int notches);
// Adds a part of a notch, in 1/120 units (120 = one notch).
void turnWheelUnits(int units);
// The user moves, resizes, maximises or restores the window (kit::windowPlacement reads it).
void placeWindow(const kit::WindowPlacement& placement);
// Makes processMessages() report a close request.
void requestQuit();
// The display goes away: the program's handler (kit::setDisplayLostHandler) is told `what`,
// and the process counts as ended, with exit status 1 (the real kit ends it there).
void loseDisplay(const std::string& what);
// Whether loseDisplay ended the process.
bool processEnded();

// Clock. presentFrame() advances it by frameStepMs() (17, 17, 16, ... : 60 per second).
void advanceClock(std::int32_t ms);
void setClock(std::int32_t ms);
// When false, presentFrame does not move the clock; tests move it themselves.
void setAutoClock(bool on);

// Loading: every image, sound and font loads, except the paths made to fail here.
void failFile(const std::string& path);
void clearFailedFiles();

// What was drawn since the last clearDrawLog() (presentFrame does not clear it).
const std::vector<DrawOp>& drawLog();
void clearDrawLog();
int currentTarget();
int presentCount();
// What keepSoundAwake said last.
bool soundKeptAwake();
// What keepFrameRate said last.
bool frameRateKept();
// Whether the program takes typed text (kit::acceptText).
bool textAccepted();

// Sounds.
const SoundState& sound(int handle);
// What setSoundVolume said last (brought into 0..1); 1 after reset().
double soundVolume();
int soundCount();
bool fontValid(int handle);
bool imageValid(int handle);
// Number of live images and surfaces.
int imageCount();
// Width measured per character by the headless kit's measureTextWidth (and measureFontText).
constexpr int charWidth = 12;

}  // namespace headless
