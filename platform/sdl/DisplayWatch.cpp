// The display going away under the program. On X11 three things say so: Xlib's I/O error
// handler (the server ended, or the connection broke), its error handler (a request on a
// window another program destroyed) and the window's own DestroyNotify. Each ends the
// process here, once the program has saved what it keeps, with _exit: Xlib's own handlers
// call exit(), whose handlers would tear SDL down over the dead connection and wait on it
// for ever.
//
// The handlers are Xlib's process-wide ones, set through libX11 linked in directly: SDL links
// the same libX11.so.6 (and, built to open it at run time, would get the one already loaded),
// so they are the handlers of SDL's own connection, with Xlib's types checked at build time.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "platform/kit.h"
#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/ServerTime.h"

namespace {

struct WatchState {
    std::function<void(const std::string&)> lost;
    bool ending = false;
    Window window = 0;  // the kit's window while it is watched
    std::string displayName;
    bool ioHandlerSet = false;
    XIOErrorHandler previousIoHandler = nullptr;
    bool errorHandlerSet = false;
    XErrorHandler previousErrorHandler = nullptr;
    bool eventWatchAdded = false;
};

// Never destroyed: nothing of the kit may run at exit.
WatchState& state() {
    static WatchState& s = *new WatchState;
    return s;
}

[[noreturn]] void endSession(const std::string& what) {
    WatchState& s = state();
    // A second loss noticed while the program saves (it must not call the kit, but a library
    // might) ends at once.
    if (!s.ending) {
        s.ending = true;
        if (s.lost)
            s.lost(what);
        else
            std::fprintf(stderr, "velkaro: the display was lost (%s)\n", what.c_str());
    }
    _exit(1);
}

std::string displayText() {
    const std::string& name = state().displayName;
    return name.empty() ? "the X display" : "the X display " + name;
}

int onIoError(Display*) { endSession("the connection to " + displayText() + " broke"); }

// SDL catches the errors it expects with handlers of its own, set for the moment; any other
// one would have ended the program in Xlib's default handler, and ends the session here.
int onError(Display* display, XErrorEvent* error) {
    WatchState& s = state();
    if (s.window != 0 && error->resourceid == s.window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        endSession("another program destroyed the window");
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    endSession(displayText() + " refused request " + std::to_string(error->request_code) + "." +
               std::to_string(error->minor_code) + ": " + text);
}

// Told of every event SDL queues, as it queues it: the system message of an X event is only
// valid until then.
int SDLCALL onEvent(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 0;
    const SDL_SysWMmsg* message = event->syswm.msg;
    const WatchState& s = state();
    if (message && message->subsystem == SDL_SYSWM_X11 && s.window != 0) {
        const XEvent& x = message->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == s.window)
            endSession("another program destroyed the window");
    }
    return 0;
}

}  // namespace

namespace sdlkit {

void watchDisplay(SDL_Window* window) {
    WatchState& s = state();
    // Other drivers have no X connection (and asking would leave an error behind).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    s.window = info.info.x11.window;
    const char* name = XDisplayString(display);
    s.displayName = name ? name : "";
    if (!s.ioHandlerSet) {
        s.previousIoHandler = XSetIOErrorHandler(onIoError);
        s.ioHandlerSet = true;
    }
    if (!s.errorHandlerSet) {
        s.previousErrorHandler = XSetErrorHandler(onError);
        s.errorHandlerSet = true;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    sdlkit::watchServerTime(display, s.window);
    if (!s.eventWatchAdded) {
        SDL_AddEventWatch(onEvent, nullptr);
        s.eventWatchAdded = true;
    }
}

void stopWatchingWindow() {
    WatchState& s = state();
    sdlkit::stopWatchingServerTime();
    s.window = 0;
    if (s.eventWatchAdded) {
        SDL_DelEventWatch(onEvent, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
        s.eventWatchAdded = false;
    }
    // SDL's own handler again, which SDL puts back to Xlib's as it quits.
    if (s.errorHandlerSet) {
        XSetErrorHandler(s.previousErrorHandler);
        s.errorHandlerSet = false;
    }
}

void stopWatchingDisplay() {
    WatchState& s = state();
    if (s.ioHandlerSet) {
        XSetIOErrorHandler(s.previousIoHandler);
        s.ioHandlerSet = false;
    }
    s.displayName.clear();
}

}  // namespace sdlkit

namespace kit {

void setDisplayLostHandler(std::function<void(const std::string& what)> lost) {
    state().lost = std::move(lost);
}

}  // namespace kit
