// The window, its renderer and the frame pace: start-up and shut-down of the whole kit,
// presenting each frame at 1/refreshHz s whatever the display does.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowFit.h"
#include "platform/kit.h"
#include "platform/sdl/FontFinder.h"
#include "platform/sdl/FrameRecord.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/SdlTestAccess.h"

namespace {

struct WindowState {
    int width = 800;
    int height = 600;
    int refreshHz = 60;
    bool cursorShown = true;
    kit::WindowPlacement placement;  // wanted before start; as the user left it afterwards
    double scale = 1.0;              // window pixels to a logical pixel
    Uint64 scaleChangedAt = 0;       // SDL ticks of the last new scale the surfaces still lack
    std::string title;
    std::string iconPath;
    std::string error;  // why the last start failed
    bool sdlUp = false;
    sdlkit::WindowPtr window;
    sdlkit::RendererPtr renderer;
    Uint64 nextDeadline = 0;  // performance-counter time the next frame is due; 0 before the first
    int presented = 0;
    int stillFrames = 0;  // frames in a row that drew the same picture with no input at all
    bool keepRate = false;
    std::uint64_t eventsSeen = 0;
    bool driversNarrowed = false;  // the kit set SDL's video driver hint (no Wayland to reach)
};

// A picture that has not changed for two seconds, with no input meanwhile, is a program at
// rest: its frames wait for input up to this long instead of a frame's time, so an idle
// program hardly wakes. Anything moving, any key, button or pointer motion, brings back
// the full frame rate at once (an input event ends the wait).
constexpr int restAfterFrames = 120;
constexpr Uint32 restWaitMs = 100;

// Never destroyed: at exit, the window's destructor would talk to a display that may be gone.
WindowState& ws() {
    static WindowState& state = *new WindowState;
    return state;
}

void applyIcon() {
    WindowState& s = ws();
    if (!s.window || s.iconPath.empty()) return;
    sdlkit::SurfacePtr icon(IMG_Load(s.iconPath.c_str()));
    if (!icon) {
        sdlkit::reportMissing("icon", s.iconPath);
        return;
    }
    SDL_SetWindowIcon(s.window.get(), icon.get());
}

// SDL falls back to drivers that show nothing when no display answers; the program would
// then run on unseen. They are used only when the user names them.
bool isStandInDriver(const char* name) {
    for (const char* standIn : {"offscreen", "dummy", "evdev"})
        if (name && SDL_strcasecmp(name, standIn) == 0) return true;
    return false;
}

bool driverChosenByUser() {
    if (ws().driversNarrowed) return false;  // the hint is the kit's own
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return chosen && *chosen;
}

// Where libwayland-client can look for a compositor: a connection handed over, a socket
// named by its full path, or the user's runtime folder. Without any of them it cannot
// connect, and says so on stderr in a line of its own before the program can say why.
bool waylandReachable() {
    const char* handed = std::getenv("WAYLAND_SOCKET");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (handed && *handed) || (display && display[0] == '/') || (runtime && runtime[0] == '/');
}

// SDL tries its video drivers in turn. When Wayland cannot be reached, the kit offers SDL
// the others that show a window, in SDL's order, so Wayland is never tried; a driver the
// user named is left alone.
void leaveOutUnreachableWayland() {
    if (driverChosenByUser() || waylandReachable()) return;
    std::string others;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (SDL_strcasecmp(name, "wayland") == 0 || isStandInDriver(name)) continue;
        others += (others.empty() ? "" : ",") + std::string(name);
    }
    if (others.empty()) return;
    ws().driversNarrowed = SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_DEFAULT);
}

// The next start looks at the environment again.
void forgetNarrowedDrivers() {
    if (!ws().driversNarrowed) return;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    ws().driversNarrowed = false;
}

// Everything start() opened, in reverse order; also undoes a half-done start.
void closeAll() {
    WindowState& s = ws();
    sdlkit::resetFrames();
    sdlkit::closeInput();
    sdlkit::closeSound();
    sdlkit::closeText();
    sdlkit::closeImages();
    sdlkit::stopWatchingWindow();
    s.renderer.reset();
    s.window.reset();
    s.scale = 1.0;
    s.scaleChangedAt = 0;
    s.placement = kit::WindowPlacement{};  // each start is told afresh where to open
    s.nextDeadline = 0;
    s.stillFrames = 0;
    s.keepRate = false;
    if (s.sdlUp) {
        IMG_Quit();
        SDL_Quit();
        s.sdlUp = false;
    }
    forgetNarrowedDrivers();
    sdlkit::stopWatchingDisplay();
}

std::string noDisplayText() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string which;
    if (x && *x) which = "the X display '" + std::string(x) + "'";
    if (wayland && *wayland)
        which += (which.empty() ? "" : " or ") + std::string("the Wayland display '") + wayland + "'";
    const std::string needed = "; Velkaro needs an X or Wayland display to show its window";
    if (which.empty()) return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set" + needed;
    return "no display: cannot open " + which + needed;
}

bool fontUsable() {
    const std::string path = fontfinder::findFontFile("");
    return !path.empty() && std::ifstream(path, std::ios::binary).good();
}

int failStart(std::string why) {
    closeAll();
    ws().error = std::move(why);
    return -1;
}

// Sleeps until the next frame is due. A frame more than one period late starts the
// count afresh, so a stall is not followed by a burst of catch-up frames.
void waitForFrameTime() {
    WindowState& s = ws();
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = frequency / static_cast<Uint64>(s.refreshHz > 0 ? s.refreshHz : 60);
    const Uint64 now = SDL_GetPerformanceCounter();
    if (s.stillFrames >= restAfterFrames && !s.keepRate) {
        if (!sdlkit::quitSignalled()) sdlkit::waitForInput(restWaitMs);
        s.nextDeadline = SDL_GetPerformanceCounter() + period;
        return;
    }
    if (s.nextDeadline == 0 || now > s.nextDeadline + period) {
        s.nextDeadline = now + period;
        return;
    }
    // The wait listens for input, so the straight key's events reach the watch as they come;
    // the last part of a millisecond, which SDL cannot wait for, is slept. A quit signal ends
    // it: the program saves and quits in the next processMessages.
    for (Uint64 at = now; at < s.nextDeadline && !sdlkit::quitSignalled(); at = SDL_GetPerformanceCounter()) {
        const Uint64 ticks = s.nextDeadline - at;
        const Uint64 wholeMs = ticks * 1000 / frequency;
        if (wholeMs == 0) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(ticks * 1'000'000'000ull / frequency));
            break;
        }
        sdlkit::waitForInput(static_cast<Uint32>(wholeMs));
    }
    s.nextDeadline += period;
}

// The smallest window: 0.6 of the logical size, where the smallest labels are still legible.
constexpr double minimumScale = 0.6;
int minimumOf(int logical) { return static_cast<int>(std::ceil(logical * minimumScale)); }

std::vector<windowfit::Rect> usableAreas() {
    std::vector<windowfit::Rect> areas;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
            areas.push_back({r.x, r.y, r.w, r.h});
    }
    return areas;
}

// The window's size and place on opening: the user's, brought onto the screen, or a size
// suited to the main screen, centred.
windowfit::Rect openingRect() {
    WindowState& s = ws();
    const std::vector<windowfit::Rect> areas = usableAreas();
    const windowfit::Rect main = areas.empty() ? windowfit::Rect{0, 0, 0, 0} : areas.front();
    // The screen the kept place lies on, if any: a size kept on a large screen is not
    // shrunk for a small main one.
    const int kept = s.placement.placed ? windowfit::screenOf({s.placement.x, s.placement.y,
                                                               std::max(s.placement.width, 1), 1}, areas)
                                        : -1;
    const windowfit::Rect screen = kept >= 0 ? areas[static_cast<std::size_t>(kept)] : main;
    windowfit::Rect rect;
    if (s.placement.width > 0 && s.placement.height > 0) {
        rect = windowfit::fitSize(s.placement.width, s.placement.height, screen.w, screen.h, minimumOf(s.width),
                                  minimumOf(s.height));
    } else {
        const double scale = windowfit::openingScale(s.width, s.height, main.w, main.h);
        rect = {0, 0, static_cast<int>(s.width * scale), static_cast<int>(s.height * scale)};
    }
    rect.x = rect.y = SDL_WINDOWPOS_CENTERED;
    if (s.placement.placed && windowfit::screenOf({s.placement.x, s.placement.y, rect.w, rect.h}, areas) >= 0) {
        rect.x = s.placement.x;
        rect.y = s.placement.y;
    }
    return rect;
}

// Reads back what the user did to the window (moved, resized, maximised, full screen) and
// the scale the picture is drawn at now. A new scale redraws the surfaces' pictures at it.
void followWindow() {
    WindowState& s = ws();
    if (!s.window) return;
    const Uint32 flags = SDL_GetWindowFlags(s.window.get());
    // Minimised, the window keeps what it was: SDL forgets it was maximised meanwhile.
    if ((flags & SDL_WINDOW_MINIMIZED) != 0) return;
    s.placement.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    s.placement.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    // The size and place to come back to are those of the plain window.
    if (!s.placement.fullscreen && !s.placement.maximized) {
        SDL_GetWindowSize(s.window.get(), &s.placement.width, &s.placement.height);
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(s.window.get(), &x, &y);
        // The place kept is the frame's (with the window manager's title bar), as a window
        // opened at a place has its frame there: kept as the window's own, each start would
        // bring it down by a title bar.
        int top = 0;
        int left = 0;
        if (SDL_GetWindowBordersSize(s.window.get(), &top, &left, nullptr, nullptr) != 0) top = left = 0;
        s.placement.x = x - left;
        s.placement.y = y - top;
        s.placement.placed = true;
    }
    int pixelsW = 0;
    int pixelsH = 0;
    SDL_GetWindowSizeInPixels(s.window.get(), &pixelsW, &pixelsH);
    if (pixelsW <= 0 || pixelsH <= 0) return;
    const double scale = std::min(static_cast<double>(pixelsW) / s.width, static_cast<double>(pixelsH) / s.height);
    if (scale == s.scale) return;
    s.scale = scale;
    sdlkit::textScale(scale);
    // The surfaces follow once the size has settled: redrawn at every step of a drag, their
    // pictures would blur a little more each time.
    s.scaleChangedAt = SDL_GetTicks64();
    sdlkit::invalidateFrame();
}

// How long the window's scale stays the same before the surfaces are redrawn at it.
constexpr Uint64 settleMs = 250;

void settleSurfaces(bool now = false) {
    WindowState& s = ws();
    if (s.scaleChangedAt == 0 || (!now && SDL_GetTicks64() - s.scaleChangedAt < settleMs)) return;
    s.scaleChangedAt = 0;
    sdlkit::rescaleSurfaces(s.scale);
    sdlkit::invalidateFrame();
}

}  // namespace

namespace sdlkit {

SDL_Renderer* renderer() { return ws().renderer.get(); }

double outputScale() { return ws().scale; }

void windowChanged() { followWindow(); }

void reportMissing(const char* kind, const std::string& path) {
    std::fprintf(stderr, "velkaro: cannot load %s file: %s\n", kind, path.c_str());
}

}  // namespace sdlkit

namespace kit {

void setScreenMode(int width, int height, int refreshHz) {
    WindowState& s = ws();
    if (s.window) return;
    if (width > 0) s.width = width;
    if (height > 0) s.height = height;
    if (refreshHz > 0) s.refreshHz = refreshHz;
}

void setWindowTitle(const std::string& title) {
    WindowState& s = ws();
    s.title = title;
    if (s.window) SDL_SetWindowTitle(s.window.get(), title.c_str());
}

void setWindowIcon(const std::string& pngPath) {
    ws().iconPath = pngPath;
    applyIcon();
}

void setWindowed(bool windowed) {
    WindowState& s = ws();
    if (!s.window) s.placement.fullscreen = !windowed;
}

void setWindowPlacement(const WindowPlacement& placement) {
    WindowState& s = ws();
    if (!s.window) s.placement = placement;
}

WindowPlacement windowPlacement() { return ws().placement; }

void setFullscreen(bool on) {
    WindowState& s = ws();
    if (!s.window) {
        s.placement.fullscreen = on;
        return;
    }
    if (on == s.placement.fullscreen) return;
    // Full screen over the desktop: no change of video mode, so nothing flickers or moves on
    // the other screens.
    if (SDL_SetWindowFullscreen(s.window.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    followWindow();
    sdlkit::invalidateFrame();
}

bool isFullscreen() { return ws().placement.fullscreen; }

int start() {
    WindowState& s = ws();
    if (s.window) return 0;
    s.error.clear();
    sdlkit::catchQuitSignals();
    // Software rendering starts fast and stays small; a user's own choice of driver wins.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // Without this SDL opens an OpenGL context just to ask the driver's vendor before it
    // gives the software renderer its window surface: Mesa's llvmpipe alone adds some
    // 65 MB to the resident size and a good part of the start-up time.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && SDL_strcasecmp(driver, "software") == 0) {
        // Otherwise SDL shows the software picture through a GL texture, loading the whole
        // GL stack (tens of MB) just to copy one 800 x 600 image per frame.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    leaveOutUnreachableWayland();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const std::string why = driverChosenByUser()
                                    ? "cannot start the video driver: " + std::string(SDL_GetError())
                                    : noDisplayText();
        return failStart(why);
    }
    s.sdlUp = true;
    if (!driverChosenByUser() && isStandInDriver(SDL_GetCurrentVideoDriver()))
        return failStart(noDisplayText());
    // Every label is text: without a font the window would be an unreadable board.
    if (!fontUsable())
        return failStart(
            "no usable font: fontconfig finds no readable sans-serif font (fonts-noto-cjk provides one)");
    IMG_Init(IMG_INIT_PNG);

    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (s.placement.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (s.placement.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    const windowfit::Rect rect = openingRect();
    s.window.reset(SDL_CreateWindow(s.title.c_str(), rect.x, rect.y, rect.w, rect.h, flags));
    if (s.window) SDL_SetWindowMinimumSize(s.window.get(), minimumOf(s.width), minimumOf(s.height));
    if (s.window) s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, SDL_RENDERER_TARGETTEXTURE));
    if (!s.renderer) return failStart("cannot open the window: " + std::string(SDL_GetError()));
    sdlkit::watchDisplay(s.window.get());
    // The picture keeps its logical size on any screen; mouse events arrive in the same units.
    SDL_RenderSetLogicalSize(s.renderer.get(), s.width, s.height);
    followWindow();
    SDL_SetRenderDrawColor(s.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(s.renderer.get());
    applyIcon();
    SDL_ShowCursor(s.cursorShown ? SDL_ENABLE : SDL_DISABLE);

    sdlkit::openText();
    sdlkit::openSound();
    sdlkit::openInput();
    return 0;
}

std::string lastError() { return ws().error; }

void shutdown() { closeAll(); }

void presentFrame() {
    SDL_Renderer* r = ws().renderer.get();
    if (!r) return;
    // A frame that drew just what the window shows is neither drawn nor presented;
    // the pace stays the same, so motion and input timing do not notice.
    const bool unchanged = sdlkit::finishFrame();
    const std::uint64_t events = sdlkit::eventsTaken();
    ws().stillFrames = unchanged && events == ws().eventsSeen ? ws().stillFrames + 1 : 0;
    ws().eventsSeen = events;
    // Present always shows the window, whatever surface is being drawn on.
    SDL_Texture* target = SDL_GetRenderTarget(r);
    if (target) SDL_SetRenderTarget(r, nullptr);
    sdlkit::idleSound();
    sdlkit::refreshServerTime();
    settleSurfaces();
    waitForFrameTime();
    if (!unchanged) {
        SDL_RenderPresent(r);
        ++ws().presented;
    }
    sdlkit::setRenderTargetTo(sdlkit::drawTarget());
}

void keepFrameRate(bool on) { ws().keepRate = on; }

void showMouseCursor(bool shown) {
    ws().cursorShown = shown;
    if (ws().window) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace kit

namespace kit::sdltest {

int presentCount() { return ws().presented; }
double outputScale() { return ws().scale; }

void resizeWindow(int width, int height) {
    if (!ws().window) return;
    SDL_SetWindowSize(ws().window.get(), width, height);
    followWindow();
}

void settleNow() { settleSurfaces(true); }

unsigned windowId() { return ws().window ? SDL_GetWindowID(ws().window.get()) : 0; }

bool resting() { return ws().stillFrames >= restAfterFrames && !ws().keepRate; }

}  // namespace kit::sdltest
