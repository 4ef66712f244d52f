// One frame's input from the kit's events and held states.
#include "input/FrameInput.h"

void FrameInput::beginFrame() {
    heldBefore_ = heldNow_;
    buttonsBefore_ = buttonsNow_;
    events_ = kit::inputEvents();

    // A key or button that went down in this frame counts as held, even if it is already up again.
    std::array<bool, keyCodes> wentDown{};
    int buttonsWentDown = 0;
    for (const kit::InputEvent& e : events_) {
        if (e.kind == kit::InputKind::keyDown && inRange(e.code))
            wentDown[static_cast<std::size_t>(e.code)] = true;
        if (e.kind == kit::InputKind::buttonDown) buttonsWentDown |= known(e.code);
    }
    for (std::size_t code = 0; code < keyCodes; ++code)
        heldNow_[code] = wentDown[code] || kit::isKeyDown(static_cast<int>(code)) == 1;

    buttonsNow_ = (buttonsWentDown | kit::getMouseButtons()) & buttonCodes;
    kit::getMousePosition(mouseX_, mouseY_);
    wheel_ = kit::getMouseWheel(true);
}
