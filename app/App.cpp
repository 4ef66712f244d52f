// The application object's life: construction (pictures, tone samples, label font,
// settings), the mode set and control panel it owns, and the teardown order that
// lets the modes hand back their state before the settings are written.
#include "app/App.h"

#include <cstddef>

#include "modes/ModeSet.h"
#include "panel/ControlPanel.h"

App* theApp = nullptr;

namespace {

// Font of the panel labels: the kit's default face, anti-aliased.
constexpr int labelFontSize = 23;
constexpr int labelFontThickness = 2;
constexpr int labelFontType = 2;

}  // namespace

App::App() {
    // Fields start as declared in App.h (settings 0 until loaded, handles -1).
    loadImages();
    loadSounds();
    black = kit::makeColour(0, 0, 0);
    labelFont = kit::createFont("", labelFontSize, labelFontThickness, labelFontType);
    playbackRate = 44100.0;
    framesPerSecond = 60.0;
    keyWasDown = 0;
    keyDown = 0;
    toneOn = 0;
    // No mode set exists yet, so the drawing-speed setter rescales nothing.
    loadSettings();
}

App::~App() {
    // The kit's handles go first; the modes may delete theirs again later, which does nothing.
    kit::deleteAllImages();
    kit::deleteAllSounds();
    kit::deleteAllFonts();
    // The random-send mode hands its drawing speed back as it is destroyed,
    // so the mode set must be gone before the settings are written.
    modeSet.reset();
    panel.reset();
    saveSettings();
}

void App::createComponents() {
    modeSet = std::make_unique<ModeSet>();  // built while mode is 0: the oscillator only
    panel = std::make_unique<ControlPanel>();
    sendRestart = 0;
    sendRunning = 0;
    toneOn = 0;
    setMode(0);
}

void App::loadImages() {
    auto load = [](const char* name) { return kit::loadImage(std::string("resource/") + name + ".png"); };
    auto loadTriple = [&load](ImageTriple& triple, const std::string& name) {
        triple[0] = load(name.c_str());
        triple[1] = load((name + "_light").c_str());
        triple[2] = load((name + "_dark").c_str());
    };
    backgroundImage = load("background");
    boardImage = load("board");
    loadTriple(leftCursorImages, "left_cursor");
    loadTriple(rightCursorImages, "right_cursor");
    loadTriple(plusImages, "pluse");
    loadTriple(minusImages, "minuse");
    loadTriple(playImages, "play");
    loadTriple(replayImages, "replay");
    loadTriple(pauseImages, "pause");
    loadTriple(stopImages, "stop");
    loadTriple(demoImages, "demo");
    loadTriple(englishImages, "english");
    loadTriple(japaneseImages, "japanese");
    loadTriple(numberImages, "number");
    loadTriple(signImages, "sign");
    loadTriple(ieImages, "ie");
    loadTriple(blindImages, "blind");
}
