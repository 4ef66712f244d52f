// The kit: the only door from the program to the window, pictures, text, sound,
// keyboard, mouse and clock. Two implementations link against this header:
// platform/sdl (the real program) and platform/headless (deterministic tests).
//
// Conventions for every function below:
//  - Handles are int. -1 means "failed to load"; every function ignores it.
//  - The back buffer as a draw target is `backBuffer` (-2).
//  - Coordinates are logical pixels (800 x 600 as set by setScreenMode), x right, y down,
//    whatever the window's real size.
//  - Colours are 0xRRGGBB values made by makeColour.
//  - Texts are UTF-8; widths come from the rendered font.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

using Colour = std::uint32_t;

constexpr int backBuffer = -2;
constexpr int invalidHandle = -1;

// Key codes are the keyboard's physical keys numbered as USB HID usages (SDL's scancodes),
// so any key can be named, bound and saved; the constants below are the ones the program
// refers to by name. Every code lies in 0 .. key::count - 1.
namespace key {
constexpr int count = 512;
constexpr int b = 5;
constexpr int m = 16;
constexpr int z = 29;
constexpr int enter = 40;  // "Return"
constexpr int escape = 41;
constexpr int backspace = 42;
constexpr int tab = 43;
constexpr int space = 44;
constexpr int leftBracket = 47;
constexpr int rightBracket = 48;
constexpr int f1 = 58;
constexpr int f2 = 59;
constexpr int f3 = 60;
constexpr int f5 = 62;
constexpr int f6 = 63;
constexpr int f7 = 64;
constexpr int f8 = 65;
constexpr int f11 = 68;
constexpr int home = 74;
constexpr int pageUp = 75;
constexpr int end = 77;
constexpr int pageDown = 78;
constexpr int right = 79;
constexpr int left = 80;
constexpr int down = 81;
constexpr int up = 82;
constexpr int keypadMinus = 86;
constexpr int keypadPlus = 87;
constexpr int keypadEnter = 88;
constexpr int lctrl = 224;
constexpr int lshift = 225;
constexpr int lalt = 226;
constexpr int rctrl = 228;
constexpr int rshift = 229;
constexpr int ralt = 230;
}  // namespace key

// The code of a key named as SDL names keys ("Z", "Left Ctrl", "Keypad +", "PageUp"),
// letter case ignored; -1 for a name no key has.
int keyFromName(const std::string& name);
// The key's name as SDL spells it (keyFromName reads it back); "" for a code without one.
std::string keyName(int code);

// Mouse buttons: bits of getMouseButtons(), and the codes of button events.
constexpr int mouseLeft = 1;
constexpr int mouseMiddle = 2;
constexpr int mouseRight = 4;

// ---- window and frame -------------------------------------------------------

// Size of the window; only before start(). refreshHz is the pace of presentFrame.
void setScreenMode(int width, int height, int refreshHz);
// Window title (UTF-8); before or after start().
void setWindowTitle(const std::string& title);
// Window icon from a PNG file; a missing file leaves the default icon.
void setWindowIcon(const std::string& pngPath);
// Windowed (true) or full screen (false); only before start().
void setWindowed(bool windowed);

// The window may be resized, maximised or made full screen: the logical picture is scaled to
// fit it, its shape kept (plain bars fill the rest), and lines, boxes and text are drawn at
// the window's real resolution, so they stay crisp. Mouse positions stay in logical pixels.
//
// The window's size and place: its size and top-left corner on the desktop while it is
// neither maximised nor full screen (so they survive both), and whether it is either.
struct WindowPlacement {
    int width = 0;  // 0: a size suited to the screen (width and height go together)
    int height = 0;
    bool placed = false;  // x and y hold a place; otherwise the window opens centred
    int x = 0;
    int y = 0;
    bool maximized = false;
    bool fullscreen = false;
    bool operator==(const WindowPlacement&) const = default;
};
// Where and how the window opens; only before start(). A size larger than the screen is
// brought within it, and a place that would leave the window off every screen is replaced
// by the centre.
void setWindowPlacement(const WindowPlacement& placement);
// The placement now, as the user left it; before start(), what was set.
WindowPlacement windowPlacement();
// Full screen (on) or back to the window as it was; before start() as setWindowed(!on).
void setFullscreen(bool on);
bool isFullscreen();
// Opens the window and the sound device. 0 on success, -1 on failure (nothing is left open).
// Without a real display it fails at once, unless SDL_VIDEODRIVER names a driver. Without a
// sound device it still starts and runs silent, after one line on standard error.
int start();
// Why the last start() failed, in one line for the user; empty after a successful start.
std::string lastError();
// Frees everything the kit holds and closes the window and the sound device.
void shutdown();
// Handles pending window events. Non-zero once the user closed the window (its close
// button, or the window manager asking it to close as a session ends) or the process was
// asked to quit (SIGINT, SIGTERM, SIGHUP; one the program was started with ignored stays
// ignored); stays non-zero afterwards. A quit signal also cuts presentFrame's wait short.
int processMessages();
// Shows the back buffer and waits until 1/refreshHz s after the previous frame
// (sleeping, never spinning), so motion runs at the same pace on any display. After two
// seconds of the same picture with no input, frames rest: each waits up to 100 ms for
// input instead, until the picture changes or input comes.
void presentFrame();
// While on, frames never rest (for a readout of the frame rate itself).
void keepFrameRate(bool on);
// Shows (true) or hides the mouse cursor over the window.
void showMouseCursor(bool shown);

// The display can go away under the program: the X server ends, the connection to it breaks,
// another program destroys the window. Nothing may touch the display after that, and tearing
// the window down could wait on it for ever. So the kit, from inside whichever of its calls
// noticed, on the main thread, calls `lost` once with a few words on what happened ("the
// connection to the X display :0 broke"), and as soon as it returns ends the process with
// exit status 1: no exit handlers, destructors or shut-down run. `lost` saves what the
// program keeps and says so on standard error; it must not call the kit. Without one, the
// kit says what was lost and ends all the same. An empty function removes it.
void setDisplayLostHandler(std::function<void(const std::string& what)> lost);

// ---- drawing -----------------------------------------------------------------

// Makes the back buffer (backBuffer) or an off-screen surface the target of drawing.
// Returns 0, or -1 (target unchanged) for a handle that is not a surface.
int setDrawTarget(int handle);
// An off-screen surface of width x height, filled with opaque black. Returns its handle
// (also an image handle: drawImage draws it) or -1.
int createSurface(int width, int height, bool withAlpha);
// Loads a PNG. Returns its handle, or -1 and one line on standard error naming the file.
int loadImage(const std::string& path);
// Frees one image or surface; unknown handles are ignored.
void deleteImage(int handle);
// Frees every image and surface.
void deleteAllImages();
// Draws an image with its top-left corner at (x, y). transparent: blend by the image's alpha.
void drawImage(int x, int y, int handle, bool transparent);
// Draws an image centred on (cx, cy), scaled, rotated by angle (radians), optionally mirrored.
void drawImageCentred(int cx, int cy, double scale, double angle, int handle, bool transparent,
                      bool mirrored);
// A line of the given thickness from (x1, y1) to (x2, y2), both end points included.
void drawLine(int x1, int y1, int x2, int y2, Colour colour, int thickness);
// A box with corners (x1, y1) (top-left, included) and (x2, y2) (bottom-right, excluded),
// so it covers (x2 - x1) x (y2 - y1) pixels; filled, or its one-pixel outline.
void drawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled);
// Packs a colour; components clamped to 0..255.
Colour makeColour(int red, int green, int blue);
// How lines, boxes and text cover what lies beneath: replacing it (none), or blended over it
// at opacity/255 (alpha). Opacity counts for alpha only.
enum class Blend : std::uint8_t { none, alpha };
void setBlendMode(Blend kind, std::uint8_t opacity);

// ---- text --------------------------------------------------------------------

// Bold is the family's bold face where it has one, else its regular face emboldened.
enum class FontWeight : std::uint8_t { regular, bold };
// Glyphs in the ink colour alone with hard edges, or anti-aliased: edges shaded into what
// lies beneath.
enum class FontEdges : std::uint8_t { hard, antiAliased };

// The default font (used by drawFormattedText and measureTextWidth, always anti-aliased):
// pixel size and weight (regular until set).
void setDefaultFontSize(int size);
void setDefaultFontWeight(FontWeight weight);
// A font of the default face (empty face) or of the named family. Returns its handle or -1.
int createFont(const std::string& face, int size, FontWeight weight, FontEdges edges);
// Frees every font made by createFont (the default font stays).
void deleteAllFonts();
// printf-style text in the default font with its top-left corner at (x, y).
void drawFormattedText(int x, int y, Colour colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Text in a font with its top-left corner at (x, y).
void drawText(int x, int y, const std::string& text, Colour colour, int font);
// Width in pixels of the text in the default font.
int measureTextWidth(const std::string& text);
// Width in pixels of the text in a font made by createFont; 0 for a handle that is not one.
int measureFontText(int font, const std::string& text);

// ---- sound -------------------------------------------------------------------

// Loads a 16-bit PCM WAV as a voice. Returns its handle, or -1 and one line on standard error.
int loadSound(const std::string& path);
// Frees every sound (playing ones stop).
void deleteAllSounds();
// Starts the voice from its first sample, looping endlessly, with a short fade-in.
void playSoundLoop(int handle);
// Stops the voice with a short fade-out. isSoundPlaying answers 0 at once.
void stopSound(int handle);
// 1 while the voice plays, 0 when it does not, -1 for a handle that is not a sound.
int isSoundPlaying(int handle);
// Playback sample rate in Hz; takes effect at once, also while playing.
void setSoundFrequency(int handle, int hz);
// Sounds the voice from startMs for lengthMs, both on the millis() clock, to the output
// sample; a span already begun sounds its rest. It adds to playSoundLoop: the voice sounds
// while either wants it. Spans are meant to be given a few ms ahead. A device that falls
// behind leaves a hole: the spans stay on the clock, so one sounding through it is cut
// short rather than pushed into the next, and none ever sounds longer than given.
void playSoundSpan(int handle, double startMs, double lengthMs);
// Drops every span of the voice; one sounding fades out at once.
void cancelSoundSpans(int handle);
// The level of everything the kit sounds, 0 (silent) to 1 (as loaded); out of range is
// brought in. It glides over a few ms, so a change mid-tone does not click.
void setSoundVolume(double gain);
// While on, the sound device stays ready even when nothing sounds (opened now if it was
// closed for idleness), so spans to come start on a settled clock. Off lets it rest again.
void keepSoundAwake(bool on);

// ---- input and time ------------------------------------------------------------

// A key or mouse button going down or up, stamped with the time it happened.
enum class InputKind : std::uint8_t { keyDown, keyUp, buttonDown, buttonUp };
struct InputEvent {
    InputKind kind;
    int code;             // a kit::key code, or mouseLeft / mouseMiddle / mouseRight
    std::int32_t timeMs;  // on the millis() clock, taken from the event itself
};
// The key and button events that the last processMessages() gathered, oldest first.
// The keyboard's auto-repeat, keys the system cannot identify and other mouse buttons
// (side buttons) are left out.
const std::vector<InputEvent>& inputEvents();

// Text typed since the previous processMessages, as the keyboard layout and input method
// made it (UTF-8: a letter, a kana, a word an input method committed), stamped with the time
// it came. The key events behind it still come as InputEvents.
struct TextEvent {
    std::string text;
    std::int32_t timeMs;  // on the millis() clock, taken from the event itself
};
// The typed texts that the last processMessages() gathered, oldest first.
const std::vector<TextEvent>& textEvents();
// Whether typed text is taken at all: off from start(). While it is off an input method
// never takes a key press for its own (a Japanese input method switched on would otherwise
// swallow the straight key's presses) and no TextEvent comes.
void acceptText(bool on);

// A function told of each key and button event once, as it arrives, before any frame sees
// it: on the main thread, from inside presentFrame's wait (the headless kit: from the call
// that made the event), or, for an event that came outside the wait, from the
// processMessages that gathers it; with the event's own time. The same events still reach
// the next processMessages, in order. It may read getMousePosition, which is the event's
// place for a button. An empty function stops the telling.
void setInputWatch(std::function<void(const InputEvent&)> watch);

// 1 while the key (a kit::key code) is held, else 0.
int isKeyDown(int code);
// Mouse position in window pixels (logical coordinates).
void getMousePosition(int& x, int& y);
// Held mouse buttons: mouseLeft | mouseMiddle | mouseRight.
int getMouseButtons();
// Wheel turn since the last clearing call, in whole notches (forward positive).
// clear: start counting afresh; a part of a notch is kept for later.
int getMouseWheel(bool clear);
// Milliseconds since some start point; wraps as a signed 32-bit value (compare by difference).
std::int32_t millis();

}  // namespace kit
