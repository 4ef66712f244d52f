// The one clickable element of the board: a box around a centre and its look
// (normal, light under the mouse, dark while held or selected). A click fires when
// the left button comes up over the button after going down over it; a press that began
// elsewhere and was dragged over it does nothing.
#pragma once

#include "core/Assets.h"
#include "input/FrameInput.h"

class PanelButton {
public:
    PanelButton(double centreX, double centreY, int halfWidth, int halfHeight);

    // Follows the mouse for this frame and sets the look; true when a click fires.
    bool track(const FrameInput& input);
    void setLook(Look look) { look_ = look; }
    Look look() const { return look_; }
    void draw(const ImageTriple& images) const;

    double centreX() const { return centreX_; }
    double centreY() const { return centreY_; }

private:
    double centreX_;
    double centreY_;
    int halfWidth_;
    int halfHeight_;
    Look look_ = Look::normal;
    bool armed_ = false;  // the left button went down over the button and is still held
};
