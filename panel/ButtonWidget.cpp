// ButtonWidget: one picture button of the random transmission (its place, kind and
// the App state it resets when created) and, for play/pause, stop and blind, the
// keyboard shortcut that does what a click does, once per press.
#include "panel/ButtonWidget.h"

#include "app/App.h"

namespace {

constexpr int noKey = -1;

struct WidgetLayout {
    int kind;
    double x;
    double y;
    int key;
};

WidgetLayout layoutOf(ButtonWidget::Which which) {
    using W = ButtonWidget::Which;
    switch (which) {
        case W::playPause:
            return {0, 730, 100, kit::key::space};
        case W::stop:
            return {1, 670, 100, kit::key::escape};
        case W::restart:
            return {2, 700, 100, noKey};
        case W::demo:
            return {3, 666, 130, noKey};
        case W::english:
            return {4, 666, 160, noKey};
        case W::japanese:
            return {5, 734, 160, noKey};
        case W::number:
            return {6, 634, 190, noKey};
        case W::sign:
            return {7, 700, 190, noKey};
        case W::ie:
            return {8, 766, 190, noKey};
        case W::blind:
            return {9, 734, 130, kit::key::b};
    }
    return {0, 0, 0, noKey};
}

// Entering the random-send mode starts with nothing running, the demo off and
// the side tone silent.
void resetAppState(ButtonWidget::Which which) {
    App& app = *theApp;
    using W = ButtonWidget::Which;
    switch (which) {
        case W::playPause:
            app.sendRunning = 0;
            app.toneOn = 0;
            break;
        case W::stop:
        case W::restart:
            app.toneOn = 0;
            break;
        case W::demo:
            app.demoOn = 0;
            app.toneOn = 0;
            break;
        default:
            break;
    }
}

void shortcutAction(ButtonWidget::Which which) {
    App& app = *theApp;
    using W = ButtonWidget::Which;
    if (which == W::playPause) app.playPause();
    if (which == W::stop) app.stopSending();
    if (which == W::blind) app.blindOn = app.blindOn == 1 ? 0 : 1;
}

}  // namespace

ButtonWidget::ButtonWidget(Which w) : which(w) {
    resetAppState(which);
    const WidgetLayout layout = layoutOf(which);
    button = std::make_unique<PanelButton>(layout.x, layout.y, layout.kind);
}

void ButtonWidget::update() {
    button->imageUpdate();
    const int key = layoutOf(which).key;
    if (key == noKey) return;
    shortcutWasDown = shortcutDown;
    shortcutDown = kit::isKeyDown(key) == 1 ? 1 : 0;
    if (shortcutDown == 1 && shortcutWasDown == 0) shortcutAction(which);
}

void ButtonWidget::draw() const { button->imageDraw(); }
