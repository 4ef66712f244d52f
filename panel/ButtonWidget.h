// One picture button of the random transmission and, for play/pause (Space), stop
// (Escape) and blind (B), the keyboard shortcut that does what a click does.
#pragma once

#include "core/Assets.h"
#include "input/FrameInput.h"
#include "panel/BoardModel.h"
#include "panel/PanelButton.h"

class ButtonWidget {
public:
    enum class Which { playPause, stop, restart, demo, english, japanese, number, sign, ie, blind };

    explicit ButtonWidget(Which which);

    void update(const FrameInput& input, BoardModel& model);
    void draw(const Assets& assets, const BoardModel& model) const;

    Which which() const { return which_; }
    const PanelButton& button() const { return button_; }

private:
    Which which_;
    PanelButton button_;
};
