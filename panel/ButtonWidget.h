// One picture button of the random transmission, its label drawn over its plain picture
// where it has one, and, for play/pause, stop and blind, the keys the keymap gives them,
// which do what a click does.
#pragma once

#include <optional>
#include <string>

#include "core/Assets.h"
#include "input/FrameInput.h"
#include "panel/BoardModel.h"
#include "panel/PanelButton.h"

class ButtonWidget {
public:
    enum class Which {
        playPause,
        stop,
        restart,
        demo,
        english,
        japanese,
        number,
        sign,
        ie,
        blind,
        copyStart,
        copyStop,
        adaptive,  // drills that chase weak characters, on or off
    };

    // Copy has the alphabet and character-set buttons lower, under its material row.
    explicit ButtonWidget(Which which, bool copyBoard = false);

    void update(const FrameInput& input, BoardModel& model);
    void draw(const Assets& assets, const BoardModel& model) const;

    Which which() const { return which_; }
    bool copyBoard() const { return copyBoard_; }
    const PanelButton& button() const { return button_; }
    // The label in the interface language; empty for a button with a picture only.
    const std::string& label() const { return label_; }

private:
    struct LabelFit {
        FontId font;
        int size;
        int width;
    };

    Which which_;
    bool copyBoard_;
    PanelButton button_;
    std::string label_;
    mutable std::optional<LabelFit> fit_;  // chosen at the first drawing, with the fonts at hand
};
