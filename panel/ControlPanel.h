// The board on the right of the window: the setting rows that are always there and,
// in the random-send mode, the playback-time row and ten picture buttons. Slots are
// updated, drawn and destroyed in declaration order.
#pragma once

#include <memory>

#include "panel/ButtonWidget.h"
#include "panel/SettingRow.h"

class ControlPanel {
public:
    ControlPanel();
    ~ControlPanel();
    ControlPanel(const ControlPanel&) = delete;
    ControlPanel& operator=(const ControlPanel&) = delete;

    void update();
    void draw() const;

    // The random-send members: created on entering mode 3, deleted on leaving it.
    void createRandomSendMembers();
    void deleteRandomSendMembers();

    std::unique_ptr<SettingRow> waveformRow;
    std::unique_ptr<SettingRow> toneRow;
    std::unique_ptr<SettingRow> speedRow;
    std::unique_ptr<SettingRow> modeRow;
    std::unique_ptr<SettingRow> playTimeRow;
    std::unique_ptr<SettingRow> drawSpeedRow;
    std::unique_ptr<ButtonWidget> playPauseButton;
    std::unique_ptr<ButtonWidget> stopButton;
    std::unique_ptr<ButtonWidget> restartButton;
    std::unique_ptr<ButtonWidget> demoButton;
    std::unique_ptr<ButtonWidget> englishButton;
    std::unique_ptr<ButtonWidget> japaneseButton;
    std::unique_ptr<ButtonWidget> numberButton;
    std::unique_ptr<ButtonWidget> signButton;
    std::unique_ptr<ButtonWidget> ieButton;
    std::unique_ptr<ButtonWidget> blindButton;
};
