// The board on the right of the window: the setting rows that are always there and,
// in random send, the playback-time row and ten picture buttons. Slots are updated,
// drawn and destroyed in their fixed order.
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

    // The random-send members: added on entering random send, removed on leaving it.
    void addRandomSendMembers(const BoardModel& model);
    void removeRandomSendMembers();

    const SettingRow* row(SettingRow::Which which) const;
    const ButtonWidget* widget(ButtonWidget::Which which) const;

private:
    static constexpr std::size_t rowCount = 6;
    static constexpr std::size_t widgetCount = 10;
    std::array<std::unique_ptr<SettingRow>, rowCount> rows_;
    std::array<std::unique_ptr<ButtonWidget>, widgetCount> widgets_;
};
