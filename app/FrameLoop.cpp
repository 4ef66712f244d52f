// The window's set-up, the frame's order and the frame-rate readout.
#include "app/FrameLoop.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/WindowPlace.h"
#include "core/Millis.h"
#include "input/Keymap.h"

namespace {

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int refreshHz = 60;
constexpr const char* windowTitle = "Velkaro Ver1.0";
constexpr int defaultFontSize = 24;
constexpr kit::FontWeight defaultFontWeight = kit::FontWeight::regular;
constexpr int framesPerFpsInterval = 15;
constexpr int fpsX = 10;
constexpr int fpsY = 570;

// The loop whose kept data must survive an exit() from inside some library.
FrameLoop* liveLoop = nullptr;

}  // namespace

bool FrameLoop::startUp(const std::filesystem::path& base, const KeptFiles& kept, PreferencesFile preferences,
                        unsigned randomSeed) {
    shutDown();
    kit::setScreenMode(windowWidth, windowHeight, refreshHz);
    kit::setWindowTitle(windowTitle);
    kit::setWindowIcon((base / paths::iconFile).string());
    kit::setWindowPlacement(placementOf(preferences.values().window));
    if (kit::start() == -1) return false;
    kit::setDrawTarget(kit::backBuffer);
    kit::showMouseCursor(true);
    kit::setDefaultFontSize(defaultFontSize);
    kit::setDefaultFontWeight(defaultFontWeight);

    static const bool exitHookInstalled = std::atexit(saveAtExit) == 0;
    static_cast<void>(exitHookInstalled);
    app_ = std::make_unique<App>(base, kept, std::move(preferences), randomSeed);
    liveLoop = this;
    unsaved_.clear();
    kit::setDisplayLostHandler([this](const std::string& what) { onDisplayLost(what); });
    fps_ = FpsState{};
    return true;
}

bool FrameLoop::runFrame() {
    if (kit::processMessages() != 0) return false;
    app_->takeInput();
    if (!app_->choosingKey() &&
        commandPressed(app_->input(), KeyContext::everywhere, KeyCommand::showFrameRate))
        fps_.shown = !fps_.shown;
    app_->update();
    // Frames rest only when nothing moves on the clock; the frame-rate readout shows the
    // full rate, not a program at rest.
    kit::keepFrameRate(fps_.shown || app_->busy());
    app_->draw();
    countFrameForFps();
    if (fps_.shown) kit::drawFormattedText(fpsX, fpsY, black, "FPS=%0.2f", fps_.value);
    kit::presentFrame();
    return true;
}

std::vector<Unsaved> FrameLoop::shutDown() {
    if (!app_) return {};
    saveKept();
    if (liveLoop == this) liveLoop = nullptr;
    app_.reset();
    // A display lost from here on finds the save done.
    kit::shutdown();
    kit::setDisplayLostHandler({});
    return unsaved_;
}

void FrameLoop::saveKept() { unsaved_ = app_->saveKept(); }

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

// Files only from here: the kit touches the display no more and ends the process when this
// returns, so the App is not torn down (that would call the kit). A loss during shut-down
// finds the App gone and its save done.
void FrameLoop::onDisplayLost(const std::string& what) {
    if (app_) saveKept();
    std::string line = "velkaro: the display was lost (" + what + "); ";
    line += unsaved_.empty() ? "the settings were saved" : describeUnsaved(unsaved_);
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Anything else that ends the process through exit() (a library giving up) still leaves what
// the program keeps saved. Tearing the App down then could call into a half-dead kit, so it
// is let go.
void FrameLoop::saveAtExit() {
    FrameLoop* loop = liveLoop;
    if (!loop || !loop->app_) return;
    loop->saveKept();
    static_cast<void>(loop->app_.release());
    liveLoop = nullptr;
    // The status is whoever called exit()'s; the user still learns what was lost.
    if (!loop->unsaved_.empty())
        std::fprintf(stderr, "velkaro: %s\n", describeUnsaved(loop->unsaved_).c_str());
}

int reportUnsaved(const std::vector<Unsaved>& unsaved) {
    if (unsaved.empty()) return 0;
    std::fprintf(stderr, "velkaro: %s\n", describeUnsaved(unsaved).c_str());
    return 1;
}
