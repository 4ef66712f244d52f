// The straight key as a whole: one record, fed each key and button event once as it
// arrives, that tells its listener of every edge at once (the side tone starts at the
// event, not at the next frame) and is read once a frame by everyone else (the mode, the
// practice log): held now, went down or up in this frame, and the frame's edges with their
// times. Several sources make one key: held while any of them is.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "input/FrameInput.h"
#include "input/KeyBindings.h"
#include "platform/kit.h"

// One change of the straight key as a whole, at the time of the event behind it.
struct KeyEdge {
    bool down;
    std::int32_t timeMs;

    bool operator==(const KeyEdge&) const = default;
};

class StraightKey {
public:
    StraightKey();  // Z alone
    // No sources: Z alone.
    explicit StraightKey(std::vector<KeySource> sources);

    const std::vector<KeySource>& sources() const { return sources_; }
    // Makes the key of these sources instead (none: Z alone); the listener stays. A key held
    // until now comes up at nowMs (letGo); a source already down keys from its next press.
    void rebind(std::vector<KeySource> sources, std::int32_t nowMs);

    // Told of each edge as it happens, from inside feed, beginFrame or letGo.
    void setListener(std::function<void(const KeyEdge&)> listener) { listener_ = std::move(listener); }

    // While the user types what they hear, a printing key (input/PrintingKeys.h) types and
    // does not key: only the other sources do (Ctrl, a mouse button). A printing key already
    // keying when typing starts still comes up with its release.
    void setTyping(bool typing) { typing_ = typing; }
    bool typing() const { return typing_; }

    // Whether this press or release is one of the key's: a bound source, and a mouse button
    // only over the practice area (mouseX where the pointer is), so the board's buttons keep
    // working with the same button; while typing, no printing key.
    bool keys(const kit::InputEvent& e, int mouseX) const;
    // Each key and button event, once, as it arrives (the kit's input watch), with the
    // pointer's place at it. A release counts only for a source whose press keyed.
    void feed(const kit::InputEvent& e, int mouseX);
    // Once a frame, after FrameInput::beginFrame: the edges fed since the last frame become
    // this frame's. A source the frame sees up is up, even if its release never came as an
    // event (the focus lost): the key comes up at nowMs.
    void beginFrame(const FrameInput& in, std::int32_t nowMs);
    // The key is up for everyone from now (F2's prompt takes the keys): an edge up at nowMs
    // in this frame if it was held, and a source still down keys again from its next press.
    void letGo(std::int32_t nowMs);

    // This frame: held, a tap that fell between two frames included.
    bool held() const { return heldNow_; }
    bool pressed() const { return heldNow_ && !heldBefore_; }
    bool released() const { return !heldNow_ && heldBefore_; }
    // This frame's goings down and up, oldest first: the times a decoder wants.
    const std::vector<KeyEdge>& edges() const { return edges_; }
    // When this frame's first press went down, or its last release came up; nowMs without one.
    std::int32_t downMs(std::int32_t nowMs) const;
    std::int32_t upMs(std::int32_t nowMs) const;

private:
    void bind(std::vector<KeySource> sources);
    bool anyDown() const;
    void tell(const KeyEdge& edge);

    std::vector<KeySource> sources_;
    std::vector<bool> down_;      // per source, by its events (a mouse button: a press that keyed)
    std::vector<KeyEdge> fed_;    // since the last frame
    std::vector<KeyEdge> edges_;  // this frame's
    bool heldNow_ = false;
    bool heldBefore_ = false;
    bool typing_ = false;
    std::function<void(const KeyEdge&)> listener_;
};
