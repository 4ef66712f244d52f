// One frame's input from the kit's events and held states.
#include "input/FrameInput.h"

void FrameInput::beginFrame() {
    heldBefore_ = heldNow_;
    buttonsBefore_ = buttonsNow_;
    events_ = kit::inputEvents();
    texts_ = kit::textEvents();

    // Keys follow their own events, so a frame costs nothing for the keys nobody touches.
    int buttonsWentDown = 0;
    for (const kit::InputEvent& e : events_) {
        if (inRange(e.code) && e.kind == kit::InputKind::keyDown)
            down_[static_cast<std::size_t>(e.code)] = true;
        if (inRange(e.code) && e.kind == kit::InputKind::keyUp)
            down_[static_cast<std::size_t>(e.code)] = false;
        if (e.kind == kit::InputKind::buttonDown) buttonsWentDown |= known(e.code);
    }
    // A key that went down in this frame counts as held, even if it is already up again.
    heldNow_ = down_;
    for (const kit::InputEvent& e : events_)
        if (inRange(e.code) && e.kind == kit::InputKind::keyDown)
            heldNow_[static_cast<std::size_t>(e.code)] = true;

    buttonsNow_ = (buttonsWentDown | kit::getMouseButtons()) & buttonCodes;
    kit::getMousePosition(mouseX_, mouseY_);
    wheel_ = kit::getMouseWheel(true);
}
