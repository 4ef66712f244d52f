// One labelled setting on the board: a caption, the current value with its unit, a
// decrease and an increase step button and, for some rows, two shortcut keys.
#pragma once

#include <string>

#include "core/Assets.h"
#include "input/FrameInput.h"
#include "panel/BoardModel.h"
#include "panel/PanelButton.h"

class SettingRow {
public:
    enum class Which { waveform, tone, speed, mode, playTime, drawSpeed, effectiveSpeed, material, lesson };

    SettingRow(Which which, const BoardModel& model);

    void update(const FrameInput& input, BoardModel& model);
    void draw(const Assets& assets) const;

    Which which() const { return which_; }
    const std::string& value() const { return value_; }
    int valueWidth() const { return valueWidth_; }
    const PanelButton& decreaseButton() const { return decrease_; }
    const PanelButton& increaseButton() const { return increase_; }

private:
    void refreshValue(const BoardModel& model);

    Which which_;
    std::string label_;
    std::string value_;
    int labelWidth_ = 0;
    int valueWidth_ = 0;
    PanelButton decrease_;
    PanelButton increase_;
};
