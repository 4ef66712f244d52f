// Key and button events timed by the X server that saw them (see ServerClock.h). On X11,
// SDL hands over each raw X event as a system message just before the key or button event
// it makes; an event filter reads the server's time there, learns the clocks' offset from
// it, and restamps the key or button event that follows with the moment it happened (and
// the text a key press types, with its press). Other video drivers, and an event that comes
// without a server time, keep SDL's own stamp: when the program read it.
//
// Events read late teach the offset nothing, and at the start, or in a program stopped for
// tens of ms at a time, few are read at once. So every couple of seconds the kit asks the
// server for its time outright: a round trip that brackets the server's stamp, read or not.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/ServerClock.h"
#include "platform/sdl/ServerTime.h"

namespace {

// How often the server is asked for its time: a handful of answers in the clock's window.
constexpr Uint32 askEveryMs = 2000;

struct ServerTimeState {
    Display* display = nullptr;
    Window window = 0;
    Atom timeProperty = None;
    bool filterSet = false;
    sdlkit::ServerClock clock;
    Uint32 askedMs = 0;
    // After asking: the time on our clock by which the server had answered.
    std::optional<Uint32> answeredBy;
    // The server time of the X key or button event SDL is turning into its own event now.
    struct Pending {
        Uint32 sdlType;
        Time serverMs;
    };
    std::optional<Pending> pending;
    // The stamp given to the key press of the X event SDL is working through: the text that
    // press types comes right after it and happened with it.
    std::optional<Uint32> pressStamp;
};

// Never destroyed: nothing of the kit may run at exit.
ServerTimeState& state() {
    static ServerTimeState& s = *new ServerTimeState;
    return s;
}

// The SDL event an X event becomes, for the kinds whose time we restamp; 0 for others.
Uint32 sdlTypeOf(const XEvent& x) {
    switch (x.type) {
        case KeyPress: return SDL_KEYDOWN;
        case KeyRelease: return SDL_KEYUP;
        case ButtonPress: return SDL_MOUSEBUTTONDOWN;
        case ButtonRelease: return SDL_MOUSEBUTTONUP;
        default: return 0;
    }
}

// The server's time of an X event that carries one; 0 (CurrentTime) when it has none.
// Events another client sent carry whatever it wrote, so they teach nothing.
Time serverTimeOf(const XEvent& x) {
    if (x.xany.send_event) return CurrentTime;
    switch (x.type) {
        case KeyPress:
        case KeyRelease: return x.xkey.time;
        case ButtonPress:
        case ButtonRelease: return x.xbutton.time;
        case MotionNotify: return x.xmotion.time;
        case EnterNotify:
        case LeaveNotify: return x.xcrossing.time;
        case PropertyNotify: return x.xproperty.time;
        default: return CurrentTime;
    }
}

void readServerTime(const SDL_SysWMmsg* message) {
    ServerTimeState& s = state();
    if (!message || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message->msg.x11.event;
    const Time serverMs = serverTimeOf(x);
    if (serverMs == CurrentTime) return;
    Uint32 readMs = SDL_GetTicks();
    if (x.type == PropertyNotify && x.xproperty.atom == s.timeProperty && s.answeredBy) {
        readMs = *s.answeredBy;
        s.answeredBy.reset();
    }
    s.clock.observe(static_cast<std::uint32_t>(serverMs), readMs);
    if (const Uint32 type = sdlTypeOf(x)) s.pending = ServerTimeState::Pending{type, serverMs};
}

// SDL calls the filter with each event before it is queued; the event may be changed.
int SDLCALL onEvent(void*, SDL_Event* event) {
    ServerTimeState& s = state();
    if (event->type == SDL_SYSWMEVENT) {
        s.pending.reset();
        s.pressStamp.reset();
        readServerTime(event->syswm.msg);
        return 1;
    }
    if (event->type == SDL_TEXTINPUT) {
        if (s.pressStamp) event->text.timestamp = *s.pressStamp;
        return 1;
    }
    if (!s.pending) return 1;
    const ServerTimeState::Pending pending = *s.pending;
    s.pending.reset();
    if (event->type != pending.sdlType) return 1;
    const Uint32 happened = s.clock.stamp(static_cast<std::uint32_t>(pending.serverMs), event->common.timestamp);
    if (event->type == SDL_KEYDOWN) s.pressStamp = happened;
    if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP)
        event->key.timestamp = happened;
    else
        event->button.timestamp = happened;
    return 1;
}

// Appending nothing to a property of our window changes nothing, but the server tells us
// with a PropertyNotify stamped with its time. Once the round trip is over, the server
// has stamped it: that bounds the offset however late the event itself is read.
void askServerTime(ServerTimeState& s) {
    XChangeProperty(s.display, s.window, s.timeProperty, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XSync(s.display, False);
    s.askedMs = SDL_GetTicks();
    s.answeredBy = s.askedMs;
}

}  // namespace

namespace sdlkit {

void watchServerTime(Display* display, Window window) {
    ServerTimeState& s = state();
    s.display = display;
    s.window = window;
    s.timeProperty = XInternAtom(s.display, "_VELKARO_SERVER_TIME", False);
    s.clock = ServerClock{};
    s.pending.reset();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(onEvent, nullptr);
    s.filterSet = true;
    askServerTime(s);
}

void refreshServerTime() {
    ServerTimeState& s = state();
    if (s.filterSet && SDL_GetTicks() - s.askedMs >= askEveryMs) askServerTime(s);
}

void stopWatchingServerTime() {
    ServerTimeState& s = state();
    if (s.filterSet) SDL_SetEventFilter(nullptr, nullptr);
    s.filterSet = false;
    s.display = nullptr;
    s.window = 0;
    s.pending.reset();
    s.pressStamp.reset();
    s.answeredBy.reset();
}

}  // namespace sdlkit
