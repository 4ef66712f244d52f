// The keyboard and mouse as one frame sees them, computed once per frame from the
// kit's timestamped events: for every key and mouse button, whether it is held,
// went down or came up. A press and release that both fall between two frames count
// as held for that one frame, so a quick tap is never lost. The text typed in the frame
// comes with it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/kit.h"

class FrameInput {
public:
    // Takes this frame's events and states from the kit (after kit::processMessages).
    void beginFrame();

    bool held(int key) const { return inRange(key) && heldNow_[static_cast<std::size_t>(key)]; }
    bool pressed(int key) const { return held(key) && !heldBefore_[static_cast<std::size_t>(key)]; }
    bool released(int key) const {
        return inRange(key) && !heldNow_[static_cast<std::size_t>(key)] &&
               heldBefore_[static_cast<std::size_t>(key)];
    }

    // A mouse button by its kit code (kit::mouseLeft, mouseMiddle, mouseRight); other codes are never held.
    bool buttonHeld(int button) const { return (buttonsNow_ & known(button)) != 0; }
    bool buttonPressed(int button) const { return buttonHeld(button) && (buttonsBefore_ & button) == 0; }
    bool buttonReleased(int button) const {
        return !buttonHeld(button) && (buttonsBefore_ & known(button)) != 0;
    }
    // The left button, which works the board.
    bool mouseHeld() const { return buttonHeld(kit::mouseLeft); }
    int mouseX() const { return mouseX_; }
    int mouseY() const { return mouseY_; }

    // Whole wheel notches turned since the last frame (forward positive).
    int wheelNotches() const { return wheel_; }
    // Forgets this frame's wheel turns, e.g. for a mode entered in mid-frame.
    void dropWheel() { wheel_ = 0; }

    // This frame's events with their own times, oldest first.
    const std::vector<kit::InputEvent>& events() const { return events_; }
    // This frame's typed texts with their own times, oldest first (kit::textEvents).
    const std::vector<kit::TextEvent>& texts() const { return texts_; }

private:
    static constexpr std::size_t keyCodes = kit::key::count;
    static constexpr int buttonCodes = kit::mouseLeft | kit::mouseMiddle | kit::mouseRight;
    static bool inRange(int key) { return key >= 0 && static_cast<std::size_t>(key) < keyCodes; }
    // One of the three button codes, else 0 (a mask of several is not a button).
    static int known(int button) {
        const bool one = button == kit::mouseLeft || button == kit::mouseMiddle || button == kit::mouseRight;
        return one ? button : 0;
    }

    std::array<bool, keyCodes> down_{};  // after the events so far
    std::array<bool, keyCodes> heldNow_{};
    std::array<bool, keyCodes> heldBefore_{};
    int buttonsNow_ = 0;  // bits of kit::mouseLeft | mouseMiddle | mouseRight
    int buttonsBefore_ = 0;
    int mouseX_ = 0;
    int mouseY_ = 0;
    int wheel_ = 0;
    std::vector<kit::InputEvent> events_;
    std::vector<kit::TextEvent> texts_;
};
