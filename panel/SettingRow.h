// One labelled setting on the board: a caption, the current value with its unit,
// a decrease and an increase step button, and for some rows two shortcut keys.
#pragma once

#include <memory>
#include <string>

#include "panel/PanelButton.h"

class SettingRow {
public:
    // Which setting the row shows; selects its texts, buttons and keys.
    enum class Which { waveform, tone, speed, mode, playTime, drawSpeed };

    explicit SettingRow(Which which);

    void update();
    void draw() const;

    Which which;
    int labelWidth = 0;
    int valueWidth = 0;
    std::string label;
    std::string value;
    int firstKeyWasDown = 0;
    int firstKeyDown = 0;
    int secondKeyWasDown = 0;
    int secondKeyDown = 0;
    std::unique_ptr<PanelButton> decreaseButton;
    std::unique_ptr<PanelButton> increaseButton;
};
