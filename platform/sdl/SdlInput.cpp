// Keyboard, mouse, wheel, quit requests and the clock: the events SDL delivers, handed
// on as timed key and button events and typed text. Key codes are SDL's scancodes, so every key counts.
#include <SDL.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/FrameRecord.h"
#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/SdlTestAccess.h"

namespace {

// A kit key code is the scancode itself.
static_assert(kit::key::count == SDL_NUM_SCANCODES);
static_assert(kit::key::z == SDL_SCANCODE_Z && kit::key::escape == SDL_SCANCODE_ESCAPE &&
              kit::key::keypadPlus == SDL_SCANCODE_KP_PLUS && kit::key::rctrl == SDL_SCANCODE_RCTRL);

// Scancode 0 is a key the system could not identify: no code of its own.
bool isKeyCode(int code) { return code > SDL_SCANCODE_UNKNOWN && code < kit::key::count; }

// SDL's buttons and masks, as the kit's.
constexpr std::array<std::pair<Uint8, int>, 3> buttonTable{{
    {SDL_BUTTON_LEFT, kit::mouseLeft},
    {SDL_BUTTON_MIDDLE, kit::mouseMiddle},
    {SDL_BUTTON_RIGHT, kit::mouseRight},
}};

std::optional<int> buttonOf(Uint8 sdlButton) {
    for (const auto& [button, code] : buttonTable)
        if (button == sdlButton) return code;
    return std::nullopt;
}

int buttonsFromMask(Uint32 held) {
    int buttons = 0;
    for (const auto& [button, code] : buttonTable)
        if (held & SDL_BUTTON(button)) buttons |= code;
    return buttons;
}

// SDL stamps events with SDL_GetTicks(), the low 32 bits of the count millis() reads.
std::int32_t eventTime(Uint32 timestamp) { return static_cast<std::int32_t>(timestamp); }

// The signals that ask the program to quit: Ctrl+C, a plain kill or the session's end, the
// terminal gone. The handler only sets the flag; processMessages reads it on the main thread.
constexpr std::array<int, 3> quitSignals{SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t signalled = 0;

extern "C" void onQuitSignal(int) { signalled = 1; }

struct InputState {
    bool quit = false;
    bool windowChanged = false;  // moved, resized and the like since the last processMessages
    int mouseX = 0;
    int mouseY = 0;
    double wheel = 0.0;  // notches since the last clearing read, parts of a notch included
    // Key and button changes the last processMessages gathered.
    std::vector<kit::InputEvent> events;
    // Typed text the last processMessages gathered.
    std::vector<kit::TextEvent> texts;
    // Events taken while presentFrame waited, for the next processMessages.
    std::vector<SDL_Event> taken;
    std::function<void(const kit::InputEvent&)> watch;
    std::uint64_t eventsTaken = 0;
    // Per quit signal: whether our handler is in, and what it replaced.
    std::array<bool, quitSignals.size()> caught{};
    std::array<struct sigaction, quitSignals.size()> previous{};
};

// Never destroyed: nothing of the kit may run at exit.
InputState& is() {
    static InputState& state = *new InputState;
    return state;
}

void onWheel(const SDL_MouseWheelEvent& wheel) {
    const double notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.preciseY : wheel.preciseY;
    is().wheel += notches;
}

// The kit's event for a key or button event that the program hears of, else none.
std::optional<kit::InputEvent> inputEventOf(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        const SDL_KeyboardEvent& key = event.key;
        // Auto-repeat is no new press: a held key gives one down and one up.
        if (key.repeat != 0) return std::nullopt;
        const int code = key.keysym.scancode;
        if (!isKeyCode(code)) return std::nullopt;
        const kit::InputKind kind = key.type == SDL_KEYDOWN ? kit::InputKind::keyDown : kit::InputKind::keyUp;
        return kit::InputEvent{kind, code, eventTime(key.timestamp)};
    }
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        const std::optional<int> code = buttonOf(event.button.button);
        if (!code) return std::nullopt;
        const kit::InputKind kind =
            event.type == SDL_MOUSEBUTTONDOWN ? kit::InputKind::buttonDown : kit::InputKind::buttonUp;
        return kit::InputEvent{kind, *code, eventTime(event.button.timestamp)};
    }
    return std::nullopt;
}

void onKeyOrButton(const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        is().mouseX = event.button.x;
        is().mouseY = event.button.y;
    }
    if (const std::optional<kit::InputEvent> e = inputEventOf(event)) is().events.push_back(*e);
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
                    s.windowChanged = true;
                    break;
                case SDL_WINDOWEVENT_MOVED:
                case SDL_WINDOWEVENT_MINIMIZED:
                    s.windowChanged = true;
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
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            onKeyOrButton(event);
            break;
        case SDL_MOUSEWHEEL:
            onWheel(event.wheel);
            break;
        case SDL_TEXTINPUT:
            s.texts.push_back({event.text.text, eventTime(event.text.timestamp)});
            break;
        default:
            break;
    }
}

}  // namespace

namespace sdlkit {

void catchQuitSignals() {
    InputState& s = is();
    signalled = 0;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Saving the settings after a signal is not cut short by a second one.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        if (s.caught[i]) continue;
        struct sigaction current {};
        sigaction(quitSignals[i], nullptr, &current);
        // A signal the program was started with ignored (nohup, a background job) stays so.
        if (current.sa_handler == SIG_IGN) continue;
        s.caught[i] = sigaction(quitSignals[i], &action, &s.previous[i]) == 0;
    }
}

bool quitSignalled() { return signalled != 0; }

void openInput() {
    InputState& s = is();
    s.quit = false;
    s.wheel = 0.0;
    s.events.clear();
    s.texts.clear();
    // On by default in SDL 2, and then an input method may take any key press: off until a
    // mode wants typing.
    SDL_StopTextInput();
}

bool waitForInput(Uint32 ms) {
    InputState& s = is();
    if (!renderer()) return false;
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(ms))) return false;
    do {
        ++s.eventsTaken;
        // The display watch has seen the window's system messages as SDL queued them.
        if (event.type == SDL_SYSWMEVENT) continue;
        s.taken.push_back(event);
        // The pointer's place follows at once, so the watcher reads a button's own place;
        // processMessages sets it again to the same values.
        if (event.type == SDL_MOUSEMOTION) {
            s.mouseX = event.motion.x;
            s.mouseY = event.motion.y;
        } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
            s.mouseX = event.button.x;
            s.mouseY = event.button.y;
        }
        if (s.watch)
            if (const std::optional<kit::InputEvent> e = inputEventOf(event)) s.watch(*e);
    } while (SDL_PollEvent(&event));
    return true;
}

std::uint64_t eventsTaken() { return is().eventsTaken; }

void closeInput() {
    InputState& s = is();
    s.events.clear();
    s.texts.clear();
    s.taken.clear();
    s.windowChanged = false;
    SDL_StopTextInput();
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        if (s.caught[i]) sigaction(quitSignals[i], &s.previous[i], nullptr);
        s.caught[i] = false;
    }
}

}  // namespace sdlkit

namespace kit {

int processMessages() {
    InputState& s = is();
    s.events.clear();
    s.texts.clear();
    for (const SDL_Event& event : s.taken) onEvent(event);
    s.taken.clear();
    if (sdlkit::renderer()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ++s.eventsTaken;
            onEvent(event);
            // Not seen by a wait: the watch hears of it now, before the frame does.
            if (s.watch)
                if (const std::optional<kit::InputEvent> e = inputEventOf(event)) s.watch(*e);
        }
    }
    if (s.windowChanged) sdlkit::windowChanged();
    s.windowChanged = false;
    if (signalled) s.quit = true;
    return s.quit ? 1 : 0;
}

const std::vector<InputEvent>& inputEvents() { return is().events; }

const std::vector<TextEvent>& textEvents() { return is().texts; }

void acceptText(bool on) {
    if (on == static_cast<bool>(SDL_IsTextInputActive())) return;
    on ? SDL_StartTextInput() : SDL_StopTextInput();
}

void setInputWatch(std::function<void(const InputEvent&)> watch) { is().watch = std::move(watch); }

int isKeyDown(int code) {
    if (!isKeyCode(code) || !sdlkit::renderer()) return 0;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return code < count && keys[code] ? 1 : 0;
}

int keyFromName(const std::string& name) {
    // SDL reads up to the first NUL; a name with one inside is no key's name.
    if (name.find('\0') != std::string::npos) return -1;
    const int code = SDL_GetScancodeFromName(name.c_str());
    return isKeyCode(code) ? code : -1;
}

std::string keyName(int code) {
    if (!isKeyCode(code)) return {};
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
}

void getMousePosition(int& x, int& y) {
    x = is().mouseX;
    y = is().mouseY;
}

int getMouseButtons() {
    if (!sdlkit::renderer()) return 0;
    return buttonsFromMask(SDL_GetMouseState(nullptr, nullptr));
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

int mouseButtonsFromSdl(unsigned mask) { return buttonsFromMask(mask); }

}  // namespace kit::sdltest
