// One picture button of the random transmission, with its keyboard shortcut
// for play/pause (Space), stop (Escape) and blind (B).
#pragma once

#include <memory>

#include "panel/PanelButton.h"

class ButtonWidget {
public:
    // Which of the ten buttons this is.
    enum class Which { playPause, stop, restart, demo, english, japanese, number, sign, ie, blind };

    explicit ButtonWidget(Which which);

    void update();
    void draw() const;

    Which which;
    std::unique_ptr<PanelButton> button;
    int shortcutWasDown = 0;
    int shortcutDown = 0;
};
