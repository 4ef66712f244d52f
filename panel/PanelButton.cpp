// PanelButton: hit test, click-on-release latch, kind actions and the three-picture
// display of both button families (the step buttons of the setting rows and the
// picture buttons of the random transmission).
#include "panel/PanelButton.h"

#include "app/App.h"

namespace {

constexpr int stepHalfSize = 11;      // step buttons: 23 x 23
constexpr int imageHalfHeight = 13;   // picture buttons: 27 high
constexpr int narrowImageWidth = 27;  // play/pause, stop, restart
constexpr int wideImageWidth = 55;    // the labelled picture buttons

void toggle(int& flag) { flag = flag == 1 ? 0 : 1; }

void stepAction(int kind) {
    App& app = *theApp;
    switch (kind) {
        case 0:
            app.setWaveform(app.waveform - 1);
            break;
        case 1:
            app.setWaveform(app.waveform + 1);
            break;
        case 2:
            app.setToneHz(app.toneHz - 10);
            break;
        case 3:
            app.setToneHz(app.toneHz + 10);
            break;
        case 4:
            app.setMode(app.mode - 1);
            break;
        case 5:
            app.setMode(app.mode + 1);
            break;
        case 6:
            if (app.sendEditable == 1) app.setSpeed(app.speedCpm - 1);
            break;
        case 7:
            if (app.sendEditable == 1) app.setSpeed(app.speedCpm + 1);
            break;
        case 8:
        case 9:
            if (app.sendEditable == 1) {
                app.playMinutes += kind == 8 ? -1 : 1;
                if (app.playMinutes > 10) {
                    app.playMinutes = 10;
                } else if (app.playMinutes < 1) {
                    app.playMinutes = 1;
                }
            }
            break;
        case 10:
            app.setDrawSpeed(app.drawSpeed - 0.5);
            break;
        case 11:
            app.setDrawSpeed(app.drawSpeed + 0.5);
            break;
        default:
            break;
    }
}

void imageAction(int kind) {
    App& app = *theApp;
    switch (kind) {
        case 0:
            app.playPause();
            break;
        case 1:
            app.stopSending();
            break;
        case 2:
            app.sendRestart = 1;
            app.sendRunning = 0;
            app.toneOn = 0;
            break;
        case 3:
            app.toneOn = 0;
            toggle(app.demoOn);
            break;
        case 4:
            app.englishSet = 1;
            break;
        case 5:
            app.englishSet = 0;
            break;
        case 6:
            toggle(app.numbersOn);
            break;
        case 7:
            toggle(app.signsOn);
            break;
        case 8:
            toggle(app.wiWeOn);
            break;
        case 9:
            toggle(app.blindOn);
            break;
        default:
            break;
    }
}

// Whether a picture button shows its selected (dark) picture for the App's state.
bool imageSelected(int kind) {
    const App& app = *theApp;
    switch (kind) {
        case 3:
            return app.demoOn == 1;
        case 4:
            return app.englishSet == 1;
        case 5:
            return app.englishSet == 0;
        case 6:
            return app.numbersOn == 1;
        case 7:
            return app.signsOn == 1;
        case 8:
            return app.wiWeOn == 1;
        case 9:
            return app.blindOn == 1;
        default:
            return false;
    }
}

const ImageTriple& stepImages(int kind) {
    const App& app = *theApp;
    switch (kind) {
        case 0:
        case 4:
            return app.leftCursorImages;
        case 1:
        case 5:
            return app.rightCursorImages;
        case 2:
        case 6:
        case 8:
        case 10:
            return app.minusImages;
        default:
            return app.plusImages;
    }
}

const ImageTriple& imageImages(int kind) {
    const App& app = *theApp;
    switch (kind) {
        case 0:
            return app.sendRunning == 0 ? app.playImages : app.pauseImages;
        case 1:
            return app.stopImages;
        case 2:
            return app.replayImages;
        case 3:
            return app.demoImages;
        case 4:
            return app.englishImages;
        case 5:
            return app.japaneseImages;
        case 6:
            return app.numberImages;
        case 7:
            return app.signImages;
        case 8:
            return app.ieImages;
        default:
            return app.blindImages;
    }
}

// Shared by both families: copies the mouse, runs the click latch and sets the
// normal/hover/held state. True when a click fires (left button released inside
// after being held inside).
bool trackMouse(PanelButton& b, int halfWidth, int halfHeight) {
    b.lastMouseX = theApp->mouseX;
    b.lastMouseY = theApp->mouseY;
    b.wasPressed = b.pressed;
    b.visualState = 0;
    const int buttons = kit::getMouseButtons();

    const int cx = static_cast<int>(b.centreX);
    const int cy = static_cast<int>(b.centreY);
    const bool inside = cx - halfWidth <= b.lastMouseX && b.lastMouseX <= cx + halfWidth &&
                        cy - halfHeight <= b.lastMouseY && b.lastMouseY <= cy + halfHeight;
    if (!inside) {
        b.pressed = 0;
        return false;
    }
    b.visualState = 1;
    if ((buttons & kit::mouseLeft) != 0) {
        b.visualState = 2;
        b.pressed = 1;
    } else {
        b.pressed = 0;
    }
    return b.pressed == 0 && b.wasPressed == 1;
}

void drawPicture(const PanelButton& b, const ImageTriple& images) {
    kit::drawImageCentred(static_cast<int>(b.centreX), static_cast<int>(b.centreY), 1.0, 0.0,
                          images[static_cast<std::size_t>(b.visualState)], true, false);
}

}  // namespace

PanelButton::PanelButton(double x, double y, int k)
    : kind(k), lastMouseX(theApp->mouseX), lastMouseY(theApp->mouseY), centreX(x), centreY(y) {}

void PanelButton::stepUpdate() {
    if (trackMouse(*this, stepHalfSize, stepHalfSize)) stepAction(kind);
    // The speed and playback-time settings are locked while a text is sent.
    if (theApp->sendEditable == 0 && kind >= 6 && kind <= 9) visualState = 2;
}

void PanelButton::stepDraw() const { drawPicture(*this, stepImages(kind)); }

void PanelButton::imageUpdate() {
    const int width = kind <= 2 ? narrowImageWidth : wideImageWidth;
    if (trackMouse(*this, width / 2, imageHalfHeight)) imageAction(kind);
    // Read after the action, so a toggle shows its new state in this frame.
    if (imageSelected(kind)) visualState = 2;
}

void PanelButton::imageDraw() const { drawPicture(*this, imageImages(kind)); }
