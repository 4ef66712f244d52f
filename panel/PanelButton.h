// The one clickable element of the board: a box around a centre and its look
// (normal, light under the mouse, dark while held or selected). A click fires when
// the left button comes up over the button after going down over it; a press that began
// elsewhere and was dragged over it does nothing. A step button also repeats while it is
// held down over it; a disabled one is drawn faded and never lights up or repeats, but still
// reports its click, so that the board can say why nothing happened.
#pragma once

#include <cstdint>

#include "core/Assets.h"
#include "input/FrameInput.h"
#include "panel/HoldRepeat.h"

class PanelButton {
public:
    PanelButton(double centreX, double centreY, int halfWidth, int halfHeight);

    // Follows the mouse for this frame and sets the look; true when a click fires.
    bool track(const FrameInput& input);
    // The same for a step button, whose steps repeat while it is held down over it (see
    // HoldRepeat): true when a click or a repeated step fires. A release that ends repeated
    // steps is no click: the steps were the ones wanted.
    bool trackRepeating(const FrameInput& input, std::int32_t nowMs);
    void setLook(Look look) { look_ = look; }
    Look look() const { return look_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    void draw(const ImageTriple& images) const;

    double centreX() const { return centreX_; }
    double centreY() const { return centreY_; }

private:
    bool inside(const FrameInput& input) const;

    double centreX_;
    double centreY_;
    int halfWidth_;
    int halfHeight_;
    Look look_ = Look::normal;
    bool enabled_ = true;
    bool armed_ = false;  // the left button went down over the button and is still held
    HoldRepeat repeat_;
};
