// PanelButton: hit test, click-on-release latch and the three-picture look.
#include "panel/PanelButton.h"

PanelButton::PanelButton(double centreX, double centreY, int halfWidth, int halfHeight)
    : centreX_(centreX), centreY_(centreY), halfWidth_(halfWidth), halfHeight_(halfHeight) {}

bool PanelButton::track(const FrameInput& input) {
    const bool wasPressed = pressed_;
    look_ = Look::normal;
    const int cx = static_cast<int>(centreX_);
    const int cy = static_cast<int>(centreY_);
    const int x = input.mouseX();
    const int y = input.mouseY();
    const bool inside =
        cx - halfWidth_ <= x && x <= cx + halfWidth_ && cy - halfHeight_ <= y && y <= cy + halfHeight_;
    if (!inside) {
        pressed_ = false;
        return false;
    }
    look_ = Look::light;
    pressed_ = input.mouseHeld();
    if (pressed_) look_ = Look::dark;
    return !pressed_ && wasPressed;
}

void PanelButton::draw(const ImageTriple& images) const {
    kit::drawImageCentred(static_cast<int>(centreX_), static_cast<int>(centreY_), 1.0, 0.0,
                          images[look_].handle, true, false);
}
