// Start-up, the per-frame order of input, updates and drawing, the frame-rate
// readout, and shut-down. One frame draws the whole window from the background up.
#include "app/FrameLoop.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/App.h"
#include "modes/ModeSet.h"
#include "modes/NoteMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMark.h"
#include "modes/TapeMode.h"
#include "panel/ControlPanel.h"

namespace {

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int colourBits = 32;
constexpr int refreshHz = 60;
constexpr const char* windowTitle = "Velkaro Ver1.0";
constexpr int defaultFontSize = 24;
constexpr int defaultFontThickness = 2;
constexpr int boardX = 600;
constexpr int framesPerFpsInterval = 15;

// The readout's state; only the frame loop touches it.
struct FpsState {
    int shown = 0;
    int f5WasDown = 0;
    int frames = -1;  // -1 until the first frame opens the first interval
    std::int32_t intervalStartMs = 0;
    double value = 0.0;
};
FpsState fps;

// Owns the one App; theApp stays set while it is destroyed, for the modes' teardown.
std::unique_ptr<App> ownedApp;

// Xlib ends the process through exit() when the display goes away (server gone, window
// destroyed by another client). Tearing the App down then would call into a half-dead kit, so
// only the settings are written, as the normal shut-down would write them, and the App is let go.
void saveSettingsOnAbnormalExit() {
    if (!ownedApp) return;
    App& app = *ownedApp;
    if (app.modeSet && app.modeSet->randomSend) {
        app.sendDrawSpeed = app.drawSpeed;
        app.drawSpeed = app.modeSet->randomSend->savedDrawSpeed;
    }
    app.saveSettings();
    static_cast<void>(ownedApp.release());
    theApp = nullptr;
}

void toggleFpsOnF5() {
    if (kit::isKeyDown(kit::key::f5) == 1) {
        if (fps.f5WasDown == 0) fps.shown = fps.shown == 1 ? 0 : 1;
        fps.f5WasDown = 1;
    } else {
        fps.f5WasDown = 0;
    }
}

void drawTape(const TapeMode& tape) {
    // The pen's tick above the tape at the writing position.
    kit::drawLine(589, 298, 589, 289, theApp->black, 1);
    if (!tape.head) return;
    for (const TapeMark* mark = tape.head->next; mark && mark != tape.head; mark = mark->next)
        TapeMode::drawMark(*mark);
}

void drawRandomSend(RandomSendMode& send) {
    if (send.sentMarks) {
        for (const SentMark* mark = send.sentMarks->next; mark && mark != send.sentMarks; mark = mark->next)
            RandomSendMode::drawSentMark(*mark);
    }
    send.drawKeyedMarks();
    const int lineY = static_cast<int>(readingLineY);
    kit::drawLine(0, lineY, boardX, lineY, theApp->black, 1);
}

void countFrameForFps() {
    // The first interval opens in the first frame, not at start-up: measured from
    // start-up, fifteen frames would span only fourteen presents and read high.
    if (fps.frames < 0) {
        fps.intervalStartMs = kit::millis();
        fps.frames = 0;
        return;
    }
    if (++fps.frames < framesPerFpsInterval) return;
    const std::int32_t now = kit::millis();
    // Difference first: the millisecond counter may wrap.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                   static_cast<std::uint32_t>(fps.intervalStartMs));
    fps.value = 15000.0 / static_cast<double>(elapsed);
    fps.intervalStartMs = now;
    fps.frames = 0;
}

void drawFrame() {
    App& app = *theApp;
    kit::drawImage(0, 0, app.backgroundImage, true);
    if (app.modeSet) {
        ModeSet& modes = *app.modeSet;
        if (modes.note) modes.note->draw();
        if (modes.tape) drawTape(*modes.tape);
        if (modes.randomSend) drawRandomSend(*modes.randomSend);
    }
    kit::drawImage(boardX, 0, app.boardImage, true);
    if (app.panel) app.panel->draw();
    countFrameForFps();
    if (fps.shown == 1) kit::drawFormattedText(10, 570, app.black, "FPS=%0.2f", fps.value);
    kit::presentFrame();
}

}  // namespace

namespace frameLoop {

int startUp() {
    // The random-send mode draws its characters from rand().
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    kit::setScreenMode(windowWidth, windowHeight, colourBits, refreshHz);
    kit::setWindowTitle(windowTitle);
    kit::setWindowIcon(paths::iconFile);
    kit::setWindowed(true);
    if (kit::start() == -1) return -1;
    kit::setDrawTarget(kit::backBuffer);
    kit::showMouseCursor(true);
    kit::setDefaultFontSize(defaultFontSize);
    kit::setDefaultFontThickness(defaultFontThickness);

    static const bool exitHookInstalled = std::atexit(saveSettingsOnAbnormalExit) == 0;
    static_cast<void>(exitHookInstalled);
    ownedApp = std::make_unique<App>();
    theApp = ownedApp.get();
    theApp->createComponents();

    fps = FpsState{};
    return 0;
}

bool runFrame() {
    if (kit::processMessages() != 0) return false;
    toggleFpsOnF5();
    theApp->update();
    drawFrame();
    return true;
}

void shutDown() {
    ownedApp.reset();
    theApp = nullptr;
    kit::shutdown();
}

bool fpsShown() { return fps.shown == 1; }
double fpsValue() { return fps.value; }

}  // namespace frameLoop
