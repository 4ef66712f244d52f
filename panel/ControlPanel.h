// The board on the right of the window: the setting rows that are always there and the
// members of the mode: in random send the playback-time row and ten picture buttons; in
// copy and echo the play buttons, the material and what belongs to it (the lesson, the
// alphabet and character sets), the effective speed in the drawing speed's place and, in
// copy, the playback time; in random send and copy, the switch of the drills that chase
// weak characters.
// Slots are updated, drawn and destroyed in their fixed order.
#pragma once

#include <array>
#include <memory>

#include "panel/ButtonWidget.h"
#include "panel/SettingRow.h"

class ControlPanel {
public:
    explicit ControlPanel(const BoardModel& model);
    ~ControlPanel();
    ControlPanel(const ControlPanel&) = delete;
    ControlPanel& operator=(const ControlPanel&) = delete;

    // Each slot is read when its turn comes: an action of one slot may add or remove
    // the later ones within this same pass.
    void update(const FrameInput& input, BoardModel& model);
    void draw(const Assets& assets, const BoardModel& model) const;

    // The members the model's mode (and copy's material) wants: a member it keeps stays as it
    // is, one it no longer wants goes, a new one starts fresh.
    void fitMembers(const BoardModel& model);

    const SettingRow* row(SettingRow::Which which) const;
    const ButtonWidget* widget(ButtonWidget::Which which) const;

private:
    void fitRow(SettingRow::Which which, bool wanted, const BoardModel& model);
    void fitWidget(ButtonWidget::Which which, bool wanted, bool copyBoard);

    static constexpr std::size_t rowCount = 9;
    static constexpr std::size_t widgetCount = 13;
    std::array<std::unique_ptr<SettingRow>, rowCount> rows_;
    std::array<std::unique_ptr<ButtonWidget>, widgetCount> widgets_;
};
