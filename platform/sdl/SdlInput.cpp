// Keyboard, mouse, wheel, quit requests and the clock: the events SDL delivers,
// read by the program's own key codes through one table of scancodes, and handed on
// as timed key and button events.
#include <SDL.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/FrameRecord.h"
#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/SdlTestAccess.h"

namespace {

// The program's key codes and the physical keys they stand for.
constexpr std::array<std::pair<int, SDL_Scancode>, 14> keyTable{{
    {kit::key::escape, SDL_SCANCODE_ESCAPE},
    {kit::key::z, SDL_SCANCODE_Z},
    {kit::key::b, SDL_SCANCODE_B},
    {kit::key::space, SDL_SCANCODE_SPACE},
    {kit::key::f5, SDL_SCANCODE_F5},
    {kit::key::keypadMinus, SDL_SCANCODE_KP_MINUS},
    {kit::key::keypadPlus, SDL_SCANCODE_KP_PLUS},
    {kit::key::home, SDL_SCANCODE_HOME},
    {kit::key::up, SDL_SCANCODE_UP},
    {kit::key::pageUp, SDL_SCANCODE_PAGEUP},
    {kit::key::left, SDL_SCANCODE_LEFT},
    {kit::key::right, SDL_SCANCODE_RIGHT},
    {kit::key::down, SDL_SCANCODE_DOWN},
    {kit::key::pageDown, SDL_SCANCODE_PAGEDOWN},
}};

SDL_Scancode scancodeOf(int code) {
    for (const auto& [kitCode, scancode] : keyTable)
        if (kitCode == code) return scancode;
    return SDL_SCANCODE_UNKNOWN;
}

std::optional<int> codeOf(SDL_Scancode scancode) {
    for (const auto& [kitCode, tableScancode] : keyTable)
        if (tableScancode == scancode) return kitCode;
    return std::nullopt;
}

// SDL stamps events with SDL_GetTicks(), the low 32 bits of the count millis() reads.
std::int32_t eventTime(Uint32 timestamp) { return static_cast<std::int32_t>(timestamp); }

volatile std::sig_atomic_t signalled = 0;

extern "C" void onQuitSignal(int) { signalled = 1; }

struct InputState {
    bool quit = false;
    int mouseX = 0;
    int mouseY = 0;
    double wheel = 0.0;  // notches since the last clearing read, parts of a notch included
    // Key and left-button changes the last processMessages gathered.
    std::vector<kit::InputEvent> events;
    bool handlersInstalled = false;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
};

InputState& is() {
    static InputState state;
    return state;
}

void onWheel(const SDL_MouseWheelEvent& wheel) {
    const double notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.preciseY : wheel.preciseY;
    is().wheel += notches;
}

void onKey(const SDL_KeyboardEvent& key) {
    // Auto-repeat is no new press: a held key gives one down and one up.
    if (key.repeat != 0) return;
    const std::optional<int> code = codeOf(key.keysym.scancode);
    if (!code) return;
    const kit::InputKind kind = key.type == SDL_KEYDOWN ? kit::InputKind::keyDown : kit::InputKind::keyUp;
    is().events.push_back({kind, *code, eventTime(key.timestamp)});
}

void onButton(const SDL_MouseButtonEvent& button) {
    InputState& s = is();
    s.mouseX = button.x;
    s.mouseY = button.y;
    if (button.button != SDL_BUTTON_LEFT) return;
    const kit::InputKind kind =
        button.type == SDL_MOUSEBUTTONDOWN ? kit::InputKind::buttonDown : kit::InputKind::buttonUp;
    s.events.push_back({kind, kit::mouseLeft, eventTime(button.timestamp)});
}

void onEvent(const SDL_Event& event) {
    InputState& s = is();
    switch (event.type) {
        case SDL_QUIT:
            s.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) s.quit = true;
            // The window lost or changed its picture: the next frame is painted in full.
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    sdlkit::invalidateFrame();
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sdlkit::invalidateFrame();
            break;
        case SDL_MOUSEMOTION:  // already in logical pixels: the renderer converts mouse events
            s.mouseX = event.motion.x;
            s.mouseY = event.motion.y;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            onKey(event.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            onButton(event.button);
            break;
        case SDL_MOUSEWHEEL:
            onWheel(event.wheel);
            break;
        default:
            break;
    }
}

}  // namespace

namespace sdlkit {

// Our handlers replace SDL's: a signal only sets a flag that processMessages reads.
void openInput() {
    InputState& s = is();
    s.quit = false;
    s.wheel = 0.0;
    s.events.clear();
    signalled = 0;
    if (s.handlersInstalled) return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &s.previousInt);
    sigaction(SIGTERM, &action, &s.previousTerm);
    s.handlersInstalled = true;
}

void closeInput() {
    InputState& s = is();
    s.events.clear();
    if (!s.handlersInstalled) return;
    sigaction(SIGINT, &s.previousInt, nullptr);
    sigaction(SIGTERM, &s.previousTerm, nullptr);
    s.handlersInstalled = false;
}

}  // namespace sdlkit

namespace kit {

int processMessages() {
    InputState& s = is();
    s.events.clear();
    if (sdlkit::renderer()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) onEvent(event);
    }
    if (signalled) s.quit = true;
    return s.quit ? 1 : 0;
}

const std::vector<InputEvent>& inputEvents() { return is().events; }

int isKeyDown(int code) {
    const SDL_Scancode scancode = scancodeOf(code);
    if (scancode == SDL_SCANCODE_UNKNOWN || !sdlkit::renderer()) return 0;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return scancode < count && keys[scancode] ? 1 : 0;
}

void getMousePosition(int& x, int& y) {
    x = is().mouseX;
    y = is().mouseY;
}

int getMouseButtons() {
    if (!sdlkit::renderer()) return 0;
    const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
    return (held & SDL_BUTTON_LMASK) ? mouseLeft : 0;
}

int getMouseWheel(bool clear) {
    InputState& s = is();
    const int notches = static_cast<int>(std::trunc(s.wheel));
    if (clear) s.wheel -= notches;
    return notches;
}

std::int32_t millis() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(SDL_GetTicks64())); }

}  // namespace kit

namespace kit::sdltest {

int scancodeFor(int code) { return scancodeOf(code); }

}  // namespace kit::sdltest
