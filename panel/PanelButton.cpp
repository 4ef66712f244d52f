// PanelButton: hit test, click-on-release latch, repeat while held and the three-picture look.
#include "panel/PanelButton.h"

namespace {

// A disabled button: its normal picture under a veil of the board's own colour.
constexpr kit::Colour veil = 0xE4EAF1;
constexpr std::uint8_t veilOpacity = 150;

}  // namespace

PanelButton::PanelButton(double centreX, double centreY, int halfWidth, int halfHeight)
    : centreX_(centreX), centreY_(centreY), halfWidth_(halfWidth), halfHeight_(halfHeight) {}

bool PanelButton::inside(const FrameInput& input) const {
    const int cx = static_cast<int>(centreX_);
    const int cy = static_cast<int>(centreY_);
    const int x = input.mouseX();
    const int y = input.mouseY();
    return cx - halfWidth_ <= x && x <= cx + halfWidth_ && cy - halfHeight_ <= y && y <= cy + halfHeight_;
}

bool PanelButton::track(const FrameInput& input) {
    const bool over = inside(input);
    // Only a press that began over the button can click it: one that began elsewhere (the
    // straight key on the same mouse button, over the practice area) and was dragged here
    // merely passes over.
    if (input.buttonPressed(kit::mouseLeft)) armed_ = over;
    const bool held = input.mouseHeld();
    const bool click = over && armed_ && !held;
    if (!held) armed_ = false;
    look_ = !enabled_ || !over ? Look::normal : (armed_ ? Look::dark : Look::light);
    return click;
}

bool PanelButton::trackRepeating(const FrameInput& input, std::int32_t nowMs) {
    const bool wasArmed = armed_;
    const bool click = track(input);
    if (!enabled_ || !armed_) {
        // Let go, or no longer allowed to step: the hold is over.
        const bool repeated = repeat_.repeated();
        repeat_.stop();
        return click && !repeated;
    }
    if (!wasArmed) repeat_.start(nowMs);
    // Dragged off the button the steps pause; back over it they go on.
    return inside(input) && repeat_.due(nowMs);
}

void PanelButton::draw(const ImageTriple& images) const {
    const int cx = static_cast<int>(centreX_);
    const int cy = static_cast<int>(centreY_);
    kit::drawImageCentred(cx, cy, 1.0, 0.0, images[look_].handle, true, false);
    if (enabled_) return;
    kit::setBlendMode(kit::Blend::alpha, veilOpacity);
    kit::drawBox(cx - halfWidth_, cy - halfHeight_, cx + halfWidth_ + 1, cy + halfHeight_ + 1, veil, true);
    kit::setBlendMode(kit::Blend::none, 0);
}
