// ButtonWidget: place, action, selected look, pictures, labels and shortcut of each picture
// button.
#include "panel/ButtonWidget.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/Text.h"
#include "input/Keymap.h"

namespace {

constexpr int imageHalfHeight = 13;   // picture buttons: 27 high
constexpr int narrowImageWidth = 27;  // play/pause, stop, restart
constexpr int wideImageWidth = 55;    // the labelled picture buttons

struct WidgetLayout {
    double x;
    double y;
    int width;
    ActionKind action;
    std::optional<KeyCommand> key;  // read from the keymap's random-send table
};

// Copy's board: start and stop side by side, and the character choices under the material row.
constexpr double copyAlphabetY = 190;
constexpr double copySetsY = 224;

WidgetLayout layoutOf(ButtonWidget::Which which, bool copyBoard) {
    using W = ButtonWidget::Which;
    if (copyBoard) {
        switch (which) {
            case W::english:
                return {666, copyAlphabetY, wideImageWidth, ActionKind::chooseLatin, {}};
            case W::japanese:
                return {734, copyAlphabetY, wideImageWidth, ActionKind::chooseKana, {}};
            case W::number:
                return {634, copySetsY, wideImageWidth, ActionKind::toggleNumbers, {}};
            case W::sign:
                return {700, copySetsY, wideImageWidth, ActionKind::toggleSigns, {}};
            case W::ie:
                return {766, copySetsY, wideImageWidth, ActionKind::toggleWiWe, {}};
            case W::adaptive:  // beside start and stop, in the right column of the buttons below
                return {766, 100, wideImageWidth, ActionKind::toggleAdaptive, {}};
            default:
                break;
        }
    }
    switch (which) {
        case W::copyStart:
            return {715, 100, narrowImageWidth, ActionKind::copyStart, {}};
        case W::copyStop:
            return {685, 100, narrowImageWidth, ActionKind::copyStop, {}};
        case W::playPause:
            return {730, 100, narrowImageWidth, ActionKind::playPause, KeyCommand::playPause};
        case W::stop:
            return {670, 100, narrowImageWidth, ActionKind::stop, KeyCommand::stop};
        case W::restart:
            return {700, 100, narrowImageWidth, ActionKind::restart, {}};
        case W::demo:
            return {666, 130, wideImageWidth, ActionKind::toggleDemo, {}};
        case W::english:
            return {666, 160, wideImageWidth, ActionKind::chooseLatin, {}};
        case W::japanese:
            return {734, 160, wideImageWidth, ActionKind::chooseKana, {}};
        case W::number:
            return {634, 190, wideImageWidth, ActionKind::toggleNumbers, {}};
        case W::sign:
            return {700, 190, wideImageWidth, ActionKind::toggleSigns, {}};
        case W::ie:
            return {766, 190, wideImageWidth, ActionKind::toggleWiWe, {}};
        case W::blind:
            return {734, 130, wideImageWidth, ActionKind::toggleBlind, KeyCommand::blind};
        case W::adaptive:  // right of stop, restart and play, clear of play's box
            return {772, 100, wideImageWidth, ActionKind::toggleAdaptive, {}};
    }
    return {0, 0, 0, ActionKind::stop, {}};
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
        case W::adaptive:
            return model.drillAdaptive();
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
        case W::copyStop:
            return a.stop;
        case W::copyStart:
            return a.play;
        case W::restart:
            return a.replay;
        default:
            return a.wide;
    }
}

// The text over a labelled button; nullptr for a button whose picture says it all. Kana
// and Symbols are words of the interface language; the rest read the same in any.
const char* labelOf(ButtonWidget::Which which) {
    using W = ButtonWidget::Which;
    switch (which) {
        case W::demo:
            return "DEMO";
        case W::english:
            return "ABC";
        case W::japanese:
            return N_("Kana");
        case W::number:
            return "123";
        case W::sign:
            return N_("Symbols");
        case W::ie:
            return "ヰヱ";
        case W::blind:
            return "BLIND";
        case W::adaptive:
            return N_("Weak");
        default:
            return nullptr;
    }
}

// The widest a label may be, within the button's border and a little air.
constexpr int labelRoom = 46;
// The font's em box starts this share of its size above the button's centre, which centres
// capitals and kana alike.
constexpr double labelRise = 0.46;

// A label's colours by the button's look, as the button pictures draw their glyphs: the ink
// over an embossed copy a pixel below (above, on the dark look, whose label sinks a pixel).
struct LabelStyle {
    kit::Colour ink;
    kit::Colour emboss;
    std::uint8_t embossAlpha;
    int embossDy;
    int sink;
};

LabelStyle styleOf(Look look) {
    switch (look) {
        case Look::light:
            return {0x245A98, 0xFFFFFF, 217, 1, 0};
        case Look::dark:
            return {0xFFFFFF, 0x0E1C2C, 115, -1, 1};
        default:
            return {0x2E4057, 0xFFFFFF, 191, 1, 0};
    }
}

}  // namespace

ButtonWidget::ButtonWidget(Which which, bool copyBoard)
    : which_(which),
      copyBoard_(copyBoard),
      button_(layoutOf(which, copyBoard).x, layoutOf(which, copyBoard).y, layoutOf(which, copyBoard).width / 2,
              imageHalfHeight),
      label_(labelOf(which) ? _(labelOf(which)) : "") {}

void ButtonWidget::update(const FrameInput& input, BoardModel& model) {
    const WidgetLayout layout = layoutOf(which_, copyBoard_);
    if (button_.track(input)) model.apply({layout.action});
    // Read after the action, so a toggle shows its new state in this frame.
    if (selected(which_, model)) button_.setLook(Look::dark);
    if (layout.key && commandPressed(input, KeyContext::randomSend, *layout.key))
        model.apply({layout.action});
}

void ButtonWidget::draw(const Assets& assets, const BoardModel& model) const {
    button_.draw(imagesOf(which_, assets, model));
    if (label_.empty()) return;
    if (!fit_) {
        // The largest size at which the label fits, else the smallest.
        for (std::size_t i = 0; i < buttonLabelSizes.size(); ++i) {
            const int width = kit::measureFontText(assets.buttonFonts[i].handle, label_);
            fit_ = LabelFit{assets.buttonFonts[i], buttonLabelSizes[i], width};
            if (width <= labelRoom) break;
        }
    }
    const LabelStyle style = styleOf(button_.look());
    const int x = static_cast<int>(button_.centreX()) - fit_->width / 2;
    const int y = static_cast<int>(button_.centreY()) -
                  static_cast<int>(std::lround(labelRise * fit_->size)) + style.sink;
    kit::setBlendMode(kit::Blend::alpha, style.embossAlpha);
    kit::drawText(x, y + style.embossDy, label_, style.emboss, fit_->font.handle);
    kit::setBlendMode(kit::Blend::none, 0);
    kit::drawText(x, y, label_, style.ink, fit_->font.handle);
}
