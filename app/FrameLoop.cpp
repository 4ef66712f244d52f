// The window's set-up, the frame's order and the frame-rate readout.
#include "app/FrameLoop.h"

#include <cstdlib>

#include "core/Millis.h"

namespace {

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int colourBits = 32;
constexpr int refreshHz = 60;
constexpr const char* windowTitle = "Velkaro Ver1.0";
constexpr int defaultFontSize = 24;
constexpr int defaultFontThickness = 2;
constexpr int framesPerFpsInterval = 15;
constexpr int fpsX = 10;
constexpr int fpsY = 570;

// The loop whose settings must survive an exit() from inside the display library.
FrameLoop* liveLoop = nullptr;

}  // namespace

bool FrameLoop::startUp(const std::filesystem::path& base, unsigned randomSeed) {
    shutDown();
    kit::setScreenMode(windowWidth, windowHeight, colourBits, refreshHz);
    kit::setWindowTitle(windowTitle);
    kit::setWindowIcon((base / paths::iconFile).string());
    kit::setWindowed(true);
    if (kit::start() == -1) return false;
    kit::setDrawTarget(kit::backBuffer);
    kit::showMouseCursor(true);
    kit::setDefaultFontSize(defaultFontSize);
    kit::setDefaultFontThickness(defaultFontThickness);

    static const bool exitHookInstalled = std::atexit(saveOnAbnormalExit) == 0;
    static_cast<void>(exitHookInstalled);
    app_ = std::make_unique<App>(base, randomSeed);
    liveLoop = this;
    fps_ = FpsState{};
    return true;
}

bool FrameLoop::runFrame() {
    if (kit::processMessages() != 0) return false;
    app_->takeInput();
    if (!app_->choosingKey() && app_->input().pressed(kit::key::f5)) fps_.shown = !fps_.shown;
    app_->update();
    app_->draw();
    countFrameForFps();
    if (fps_.shown) kit::drawFormattedText(fpsX, fpsY, black, "FPS=%0.2f", fps_.value);
    kit::presentFrame();
    return true;
}

void FrameLoop::shutDown() {
    if (!app_) return;
    if (liveLoop == this) liveLoop = nullptr;
    app_.reset();
    kit::shutdown();
}

void FrameLoop::countFrameForFps() {
    // The first interval opens in the first frame, not at start-up: measured from
    // start-up, fifteen frames would span only fourteen presents and read high.
    if (fps_.frames < 0) {
        fps_.intervalStartMs = kit::millis();
        fps_.frames = 0;
        return;
    }
    if (++fps_.frames < framesPerFpsInterval) return;
    const std::int32_t now = kit::millis();
    fps_.value =
        framesPerFpsInterval * 1000.0 / static_cast<double>(millis::between(now, fps_.intervalStartMs));
    fps_.intervalStartMs = now;
    fps_.frames = 0;
}

// Xlib ends the process through exit() when the display goes away (server gone, window
// destroyed by another client). Tearing the App down then would call into a half-dead
// kit, so only the settings and preferences are written, as the normal shut-down would, and
// the App is let go.
void FrameLoop::saveOnAbnormalExit() {
    FrameLoop* loop = liveLoop;
    if (!loop || !loop->app_) return;
    loop->app_->saveSettings();
    loop->app_->savePreferences();
    static_cast<void>(loop->app_.release());
    liveLoop = nullptr;
}
