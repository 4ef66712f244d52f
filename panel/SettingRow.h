// One labelled setting on the board: a caption, the current value with its unit, a
// decrease and an increase step button and, for some rows, two shortcut keys. Buttons and keys
// repeat their steps while held. A row locked while a text is out is drawn faded, and a click
// or key on it says briefly, beside it, how to free it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Assets.h"
#include "input/FrameInput.h"
#include "input/Keymap.h"
#include "panel/BoardModel.h"
#include "panel/HoldRepeat.h"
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
    // Locked in this frame: it cannot change while a text is out.
    bool locked() const { return locked_; }
    // The note on why it cannot change, while it shows (empty when none).
    std::string lockNote(std::int32_t nowMs) const;

    // How long the note stays after the click that asked.
    static constexpr std::int32_t lockNoteMs = 2000;

private:
    void refreshValue(const BoardModel& model);
    // A shortcut key's step: on its press and, held, as HoldRepeat has them.
    bool keyStep(const FrameInput& input, Mode mode, std::optional<KeyCommand> key, HoldRepeat& repeat,
                 std::int32_t nowMs);
    void drawLockNote(const Assets& assets) const;

    Which which_;
    std::string label_;
    std::string value_;
    int labelWidth_ = 0;
    int valueWidth_ = 0;
    PanelButton decrease_;
    PanelButton increase_;
    HoldRepeat decreaseKeyHeld_;
    HoldRepeat increaseKeyHeld_;
    bool locked_ = false;
    std::optional<std::int32_t> noteFromMs_;  // when a click on the locked row asked why
};
