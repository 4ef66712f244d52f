// PanelButton: hit test, click-on-release latch and the three-picture look.
#include "panel/PanelButton.h"

PanelButton::PanelButton(double centreX, double centreY, int halfWidth, int halfHeight)
    : centreX_(centreX), centreY_(centreY), halfWidth_(halfWidth), halfHeight_(halfHeight) {}

bool PanelButton::track(const FrameInput& input) {
    const int cx = static_cast<int>(centreX_);
    const int cy = static_cast<int>(centreY_);
    const int x = input.mouseX();
    const int y = input.mouseY();
    const bool inside =
        cx - halfWidth_ <= x && x <= cx + halfWidth_ && cy - halfHeight_ <= y && y <= cy + halfHeight_;
    // Only a press that began over the button can click it: one that began elsewhere (the
    // straight key on the same mouse button, over the practice area) and was dragged here
    // merely passes over.
    if (input.buttonPressed(kit::mouseLeft)) armed_ = inside;
    const bool held = input.mouseHeld();
    const bool click = inside && armed_ && !held;
    if (!held) armed_ = false;
    look_ = !inside ? Look::normal : (armed_ ? Look::dark : Look::light);
    return click;
}

void PanelButton::draw(const ImageTriple& images) const {
    kit::drawImageCentred(static_cast<int>(centreX_), static_cast<int>(centreY_), 1.0, 0.0,
                          images[look_].handle, true, false);
}
