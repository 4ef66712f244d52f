// The keyboard and mouse as one frame sees them, computed once per frame from the
// kit's timestamped events: for every key and the left button, whether it is held,
// went down or came up. A press and release that both fall between two frames count
// as held for that one frame, so a quick tap is never lost.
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

    bool mouseHeld() const { return mouseNow_; }
    int mouseX() const { return mouseX_; }
    int mouseY() const { return mouseY_; }

    // Whole wheel notches turned since the last frame (forward positive).
    int wheelNotches() const { return wheel_; }
    // Forgets this frame's wheel turns, e.g. for a mode entered in mid-frame.
    void dropWheel() { wheel_ = 0; }

    // This frame's events with their own times, oldest first.
    const std::vector<kit::InputEvent>& events() const { return events_; }

private:
    static constexpr std::size_t keyCodes = 256;
    static bool inRange(int key) { return key >= 0 && static_cast<std::size_t>(key) < keyCodes; }

    std::array<bool, keyCodes> heldNow_{};
    std::array<bool, keyCodes> heldBefore_{};
    bool mouseNow_ = false;
    int mouseX_ = 0;
    int mouseY_ = 0;
    int wheel_ = 0;
    std::vector<kit::InputEvent> events_;
};
