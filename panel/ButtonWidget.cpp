// ButtonWidget: place, action, selected look, pictures and shortcut of each of the
// ten picture buttons.
#include "panel/ButtonWidget.h"

namespace {

constexpr int imageHalfHeight = 13;   // picture buttons: 27 high
constexpr int narrowImageWidth = 27;  // play/pause, stop, restart
constexpr int wideImageWidth = 55;    // the labelled picture buttons
constexpr int noKey = -1;

struct WidgetLayout {
    double x;
    double y;
    int width;
    ActionKind action;
    int key;
};

WidgetLayout layoutOf(ButtonWidget::Which which) {
    using W = ButtonWidget::Which;
    switch (which) {
        case W::playPause:
            return {730, 100, narrowImageWidth, ActionKind::playPause, kit::key::space};
        case W::stop:
            return {670, 100, narrowImageWidth, ActionKind::stop, kit::key::escape};
        case W::restart:
            return {700, 100, narrowImageWidth, ActionKind::restart, noKey};
        case W::demo:
            return {666, 130, wideImageWidth, ActionKind::toggleDemo, noKey};
        case W::english:
            return {666, 160, wideImageWidth, ActionKind::chooseLatin, noKey};
        case W::japanese:
            return {734, 160, wideImageWidth, ActionKind::chooseKana, noKey};
        case W::number:
            return {634, 190, wideImageWidth, ActionKind::toggleNumbers, noKey};
        case W::sign:
            return {700, 190, wideImageWidth, ActionKind::toggleSigns, noKey};
        case W::ie:
            return {766, 190, wideImageWidth, ActionKind::toggleWiWe, noKey};
        case W::blind:
            return {734, 130, wideImageWidth, ActionKind::toggleBlind, kit::key::b};
    }
    return {0, 0, 0, ActionKind::stop, noKey};
}

// Whether the button shows its dark picture for the program's state.
bool selected(ButtonWidget::Which which, const BoardModel& model) {
    const Settings& s = model.settings();
    using W = ButtonWidget::Which;
    switch (which) {
        case W::demo:
            return model.demoOn();
        case W::english:
            return s.latin;
        case W::japanese:
            return !s.latin;
        case W::number:
            return s.numbers;
        case W::sign:
            return s.signs;
        case W::ie:
            return s.wiWe;
        case W::blind:
            return s.blind;
        default:
            return false;
    }
}

const ImageTriple& imagesOf(ButtonWidget::Which which, const Assets& a, const BoardModel& model) {
    using W = ButtonWidget::Which;
    switch (which) {
        case W::playPause:
            return model.sendRunning() ? a.pause : a.play;
        case W::stop:
            return a.stop;
        case W::restart:
            return a.replay;
        case W::demo:
            return a.demo;
        case W::english:
            return a.english;
        case W::japanese:
            return a.japanese;
        case W::number:
            return a.number;
        case W::sign:
            return a.sign;
        case W::ie:
            return a.ie;
        case W::blind:
            return a.blind;
    }
    return a.blind;
}

}  // namespace

ButtonWidget::ButtonWidget(Which which)
    : which_(which),
      button_(layoutOf(which).x, layoutOf(which).y, layoutOf(which).width / 2, imageHalfHeight) {}

void ButtonWidget::update(const FrameInput& input, BoardModel& model) {
    const WidgetLayout layout = layoutOf(which_);
    if (button_.track(input)) model.apply({layout.action});
    // Read after the action, so a toggle shows its new state in this frame.
    if (selected(which_, model)) button_.setLook(Look::dark);
    if (layout.key != noKey && input.pressed(layout.key)) model.apply({layout.action});
}

void ButtonWidget::draw(const Assets& assets, const BoardModel& model) const {
    button_.draw(imagesOf(which_, assets, model));
}
