// The headless kit: no window and no sound device. It records every drawing
// operation with its target, keeps the state of every sound, and takes its
// keyboard, mouse, wheel and clock from the test script (headless.h).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "platform/headless/KeyNames.h"
#include "platform/headless/headless.h"
#include "platform/kit.h"

namespace {

// All of the kit's process-wide state lives in one value, so reset can replace it wholesale.
struct State {
    bool soundAwake = false;
    double soundVolume = 1.0;
    bool frameRateKept = false;
    bool textAccepted = false;
    std::set<int> keys;
    int mouseX = 0, mouseY = 0, mouseButtons = 0;
    // Wheel turns accumulate here; getMouseWheel hands them out as whole notches.
    int wheelUnits = 0;  // 120 per notch
    bool quit = false;
    std::int32_t clock = 0;
    // While true, each presentFrame advances the clock by one frame's length.
    bool autoClock = true;
    int frameIndex = 0;
    std::set<std::string> failing;
    std::vector<headless::DrawOp> log;
    int target = kit::backBuffer;
    kit::Blend blend = kit::Blend::none;
    std::uint8_t opacity = 255;
    int nextHandle = 1;
    // Surfaces are entered in images too, with an empty path. The surfaces set marks which handles
    // may become draw targets.
    std::map<int, std::string> images;  // handle -> path ("" for surfaces)
    std::set<int> surfaces;
    std::map<int, headless::SoundState> sounds;
    std::set<int> fonts;
    int presents = 0;
    int defaultFontSize = 16;
    // Events go to pending as they happen. processMessages moves them into events, where the frame
    // reads them until the next call.
    std::vector<kit::InputEvent> pending;  // gathered since the last processMessages
    std::vector<kit::InputEvent> events;   // what the last processMessages handed out
    std::vector<kit::TextEvent> pendingTexts;
    std::vector<kit::TextEvent> texts;
    std::function<void(const kit::InputEvent&)> watch;
    std::function<void(const std::string&)> lost;
    // Set by the first loseDisplay call, which makes every later call do nothing.
    bool ended = false;
    kit::WindowPlacement placement;
};

// Built on first use. reset assigns a fresh State to this same object.
State& st() {
    static State s;
    return s;
}

// Stamps the current target, blend mode and opacity, so a test sees the state each draw was made
// under.
void record(headless::Op op, int handle, int x1, int y1, int x2, int y2, kit::Colour colour,
            bool filled = false, std::string text = {}) {
    State& s = st();
    s.log.push_back(
        {op, s.target, handle, x1, y1, x2, y2, colour, filled, s.blend, s.opacity, std::move(text)});
}

// Images, surfaces, fonts and sounds share one counter, so no two of them get the same handle
// until reset restarts the count at 1.
int newHandle() { return st().nextHandle++; }

// An event happens now: the watcher hears of it at once, the frame at the next processMessages.
void happen(const kit::InputEvent& e) {
    // The event is queued before the watcher runs.
    st().pending.push_back(e);
    if (st().watch) st().watch(e);
}

// ASCII only, as SDL compares key names.
bool sameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only ASCII letters are folded; every other byte must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Span times are on the millis() clock, which wraps at 32 bits: compared round its circle.
double clockBetween(double later, double earlier) { return std::remainder(later - earlier, 4294967296.0); }

}  // namespace

namespace headless {

// Everything returns to its default, including the clock (0) and the handle count (1), except the
// failing list, which survives so failures can be arranged before a restart.
void reset() {
    std::set<std::string> failing = std::move(st().failing);
    st() = State{};
    st().failing = std::move(failing);
}
void pressKey(int code) {
    // A key already held sends no second down event, like a keyboard without auto-repeat.
    if (st().keys.insert(code).second) happen({kit::InputKind::keyDown, code, st().clock});
}
void releaseKey(int code) {
    if (st().keys.erase(code) != 0) happen({kit::InputKind::keyUp, code, st().clock});
}
// Re-reads begin() each time because releaseKey erases it. Keys go up in ascending code order,
// each with its own keyUp event.
void releaseAllKeys() {
    while (!st().keys.empty()) releaseKey(*st().keys.begin());
}
void moveMouse(int x, int y) {
    st().mouseX = x;
    st().mouseY = y;
}
// Checks left, middle and right in that order and sends one event per button that changed,
// toggling its bit with XOR. Going from left alone to right alone sends left up, then right down.
// Bits other than these three are ignored.
void setMouseButtons(int buttons) {
    State& s = st();
    for (int button : {kit::mouseLeft, kit::mouseMiddle, kit::mouseRight}) {
        const bool wasDown = (s.mouseButtons & button) != 0;
        const bool down = (buttons & button) != 0;
        if (down == wasDown) continue;
        s.mouseButtons ^= button;
        happen({down ? kit::InputKind::buttonDown : kit::InputKind::buttonUp, button, s.clock});
    }
}
void placeWindow(const kit::WindowPlacement& placement) { st().placement = placement; }
void typeText(const std::string& text) { st().pendingTexts.push_back({text, st().clock}); }
void turnWheel(int notches) { st().wheelUnits += notches * 120; }
void turnWheelUnits(int units) { st().wheelUnits += units; }
void requestQuit() { st().quit = true; }
// The handler runs before ended is set, and only on the first call.
void loseDisplay(const std::string& what) {
    State& s = st();
    if (s.ended) return;
    if (s.lost) s.lost(what);
    s.ended = true;
}
bool processEnded() { return st().ended; }
void advanceClock(std::int32_t ms) {
    // The sum is taken in unsigned arithmetic so it wraps round 32 bits: 2147483640 plus 17
    // becomes -2147483639.
    st().clock =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(st().clock) + static_cast<std::uint32_t>(ms));
}
void setClock(std::int32_t ms) { st().clock = ms; }
void setAutoClock(bool on) { st().autoClock = on; }
void failFile(const std::string& path) { st().failing.insert(path); }
void clearFailedFiles() { st().failing.clear(); }
const std::vector<DrawOp>& drawLog() { return st().log; }
void clearDrawLog() { st().log.clear(); }
int currentTarget() { return st().target; }
int presentCount() { return st().presents; }
bool soundKeptAwake() { return st().soundAwake; }
double soundVolume() { return st().soundVolume; }
bool frameRateKept() { return st().frameRateKept; }
bool textAccepted() { return st().textAccepted; }
// A span counts while it is not cancelled and ms lies in [start, start + length) measured round
// the 32-bit clock circle. For a span starting at 4294967290 and lasting 20, ms 4 gives an offset
// of 10, so it is inside.
bool SoundState::spanAt(double ms) const {
    for (const SoundSpan& span : spans) {
        const double in = clockBetween(ms, span.startMs);
        if (!span.cancelled && in >= 0.0 && in < span.lengthMs) return true;
    }
    return false;
}

const SoundState& sound(int handle) {
    static const SoundState none{};
    // An unknown handle yields a shared default state; nothing is inserted.
    auto it = st().sounds.find(handle);
    return it == st().sounds.end() ? none : it->second;
}
int soundCount() { return static_cast<int>(st().sounds.size()); }
bool fontValid(int handle) { return st().fonts.count(handle) != 0; }
bool imageValid(int handle) { return st().images.count(handle) != 0; }
int imageCount() { return static_cast<int>(st().images.size()); }

}  // namespace headless

namespace kit {

void setScreenMode(int, int, int) {}
void setWindowTitle(const std::string&) {}
void setWindowIcon(const std::string&) {}
void setWindowed(bool windowed) { st().placement.fullscreen = !windowed; }
void setWindowPlacement(const WindowPlacement& placement) { st().placement = placement; }
WindowPlacement windowPlacement() { return st().placement; }
void setFullscreen(bool on) { st().placement.fullscreen = on; }
bool isFullscreen() { return st().placement.fullscreen; }
// Fails only when the name "kit:start" is in the failing list; lastError reports that same case.
int start() { return st().failing.count("kit:start") ? -1 : 0; }
std::string lastError() { return st().failing.count("kit:start") ? "headless start failed" : ""; }
void shutdown() {
    deleteAllImages();
    deleteAllSounds();
    deleteAllFonts();
}
int processMessages() {
    State& s = st();
    s.events = std::move(s.pending);
    // Cleared explicitly because a moved-from vector's contents are unspecified.
    s.pending.clear();
    s.texts = std::move(s.pendingTexts);
    s.pendingTexts.clear();
    // Once a quit is requested, every later call returns 1, since only reset clears the flag.
    return s.quit ? 1 : 0;
}
const std::vector<InputEvent>& inputEvents() { return st().events; }
const std::vector<TextEvent>& textEvents() { return st().texts; }

// Typed text still comes while off: the tests type as they please, and ask textAccepted().
void acceptText(bool on) { st().textAccepted = on; }

void setInputWatch(std::function<void(const InputEvent&)> watch) { st().watch = std::move(watch); }
void presentFrame() {
    State& s = st();
    ++s.presents;
    if (s.autoClock) {
        // 17, 17, 16 ms: exactly 60 frames a second.
        headless::advanceClock(s.frameIndex % 3 == 2 ? 16 : 17);
        ++s.frameIndex;
    }
}
void showMouseCursor(bool) {}
void setDisplayLostHandler(std::function<void(const std::string&)> lost) { st().lost = std::move(lost); }

int setDrawTarget(int handle) {
    // Only the back buffer or a live surface can become a target. A loaded image or an unknown
    // handle returns -1 and leaves the target unchanged.
    if (handle != backBuffer && !st().surfaces.count(handle)) return -1;
    st().target = handle;
    return 0;
}
int createSurface(int, int, bool) {
    int h = newHandle();
    st().images[h] = "";
    st().surfaces.insert(h);
    return h;
}
int loadImage(const std::string& path) {
    if (st().failing.count(path)) return -1;
    int h = newHandle();
    st().images[h] = path;
    return h;
}
void deleteImage(int handle) {
    st().images.erase(handle);
    st().surfaces.erase(handle);
    // Deleting the current target sends drawing back to the back buffer.
    if (st().target == handle) st().target = backBuffer;
}
void deleteAllImages() {
    st().images.clear();
    st().surfaces.clear();
    st().target = backBuffer;
}
void drawImage(int x, int y, int handle, bool) {
    // Images with unknown handles leave no record, while lines and boxes are always recorded.
    if (!st().images.count(handle)) return;
    record(headless::Op::image, handle, x, y, x, y, 0);
}
void drawImageCentred(int cx, int cy, double, double, int handle, bool, bool) {
    if (!st().images.count(handle)) return;
    record(headless::Op::imageCentred, handle, cx, cy, cx, cy, 0);
}
void drawLine(int x1, int y1, int x2, int y2, Colour colour, int) {
    record(headless::Op::line, -1, x1, y1, x2, y2, colour);
}
void drawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled) {
    record(headless::Op::box, -1, x1, y1, x2, y2, colour, filled);
}
Colour makeColour(int r, int g, int b) {
    // Each channel is clamped to 0..255 and packed as 0xRRGGBB, so (300, -5, 16) gives 0xFF0010.
    auto c = [](int v) { return static_cast<Colour>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}
void setBlendMode(Blend kind, std::uint8_t opacity) {
    st().blend = kind;
    st().opacity = opacity;
}

void setDefaultFontSize(int size) { st().defaultFontSize = size; }
void setDefaultFontWeight(FontWeight) {}
int createFont(const std::string&, int, FontWeight, FontEdges) {
    if (st().failing.count("font")) return -1;
    int h = newHandle();
    st().fonts.insert(h);
    return h;
}
void deleteAllFonts() { st().fonts.clear(); }
void drawFormattedText(int x, int y, Colour colour, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // The text is cut to what fits the buffer, at most 511 bytes.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    record(headless::Op::formattedText, -1, x, y, x, y, colour, false, buffer);
}
void drawText(int x, int y, const std::string& text, Colour colour, int font) {
    if (!st().fonts.count(font)) return;
    record(headless::Op::text, font, x, y, x, y, colour, false, text);
}
int measureTextWidth(const std::string& text) {
    // One width per UTF-8 character: predictable centring in tests.
    int chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    return chars * headless::charWidth;
}
int measureFontText(int font, const std::string& text) {
    // An unknown font measures 0.
    return st().fonts.count(font) ? measureTextWidth(text) : 0;
}

int loadSound(const std::string& path) {
    if (st().failing.count(path)) return -1;
    int h = newHandle();
    headless::SoundState s;
    s.loaded = true;
    s.path = path;
    st().sounds[h] = s;
    return h;
}
void deleteAllSounds() { st().sounds.clear(); }
void playSoundLoop(int handle) {
    auto it = st().sounds.find(handle);
    if (it == st().sounds.end()) return;
    it->second.playing = true;
    // Counts each start, even on a sound already playing.
    ++it->second.timesStarted;
}
void stopSound(int handle) {
    auto it = st().sounds.find(handle);
    if (it == st().sounds.end()) return;
    it->second.playing = false;
    ++it->second.timesStopped;
}
int isSoundPlaying(int handle) {
    auto it = st().sounds.find(handle);
    if (it == st().sounds.end()) return -1;
    return it->second.playing ? 1 : 0;
}
void setSoundFrequency(int handle, int hz) {
    auto it = st().sounds.find(handle);
    if (it != st().sounds.end()) it->second.frequency = hz;
}

void playSoundSpan(int handle, double startMs, double lengthMs) {
    auto it = st().sounds.find(handle);
    // Spans only accumulate; they are dropped only by deleteAllSounds or reset.
    if (it != st().sounds.end()) it->second.spans.push_back(headless::SoundSpan{startMs, lengthMs});
}
void keepSoundAwake(bool on) { st().soundAwake = on; }
// The gain is clamped into 0..1.
void setSoundVolume(double gain) { st().soundVolume = std::clamp(gain, 0.0, 1.0); }
void keepFrameRate(bool on) { st().frameRateKept = on; }

void cancelSoundSpans(int handle) {
    auto it = st().sounds.find(handle);
    if (it == st().sounds.end()) return;
    // The count rises even when no span changes.
    ++it->second.timesCancelled;
    // A span already over stays as it sounded.
    for (headless::SoundSpan& span : it->second.spans)
        if (clockBetween(span.endMs(), st().clock) > 0.0) span.cancelled = true;
}

int isKeyDown(int code) { return st().keys.count(code) ? 1 : 0; }
int keyFromName(const std::string& name) {
    // The first table entry that matches wins; -1 means no match.
    for (const headless::KeyNameEntry& entry : headless::keyNames)
        if (sameNameNoCase(entry.name, name)) return entry.code;
    return -1;
}
std::string keyName(int code) {
    for (const headless::KeyNameEntry& entry : headless::keyNames)
        if (entry.code == code) return std::string(entry.name);
    return {};
}
void getMousePosition(int& x, int& y) {
    x = st().mouseX;
    y = st().mouseY;
}
int getMouseButtons() { return st().mouseButtons; }
int getMouseWheel(bool clear) {
    // Division truncates toward zero, so the leftover keeps its sign: 250 units gives 2 notches
    // with 10 left, and -250 gives -2 with -10 left. Without clear, the same notches come back on
    // the next call.
    int notches = st().wheelUnits / 120;
    if (clear) st().wheelUnits -= notches * 120;
    return notches;
}
// The clock moves only through advanceClock, setClock and an automatic presentFrame.
std::int32_t millis() { return st().clock; }

}  // namespace kit
