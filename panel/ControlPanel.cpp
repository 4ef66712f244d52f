// ControlPanel: owns the board's sixteen member slots, builds the rows present in
// every mode, adds and removes the random-send members, and visits the slots in
// their fixed order for update, draw and destruction.
#include "panel/ControlPanel.h"

#include "app/App.h"
#include "modes/PracticeMode.h"

ControlPanel::ControlPanel() {
    waveformRow = std::make_unique<SettingRow>(SettingRow::Which::waveform);
    toneRow = std::make_unique<SettingRow>(SettingRow::Which::tone);
    speedRow = std::make_unique<SettingRow>(SettingRow::Which::speed);
    modeRow = std::make_unique<SettingRow>(SettingRow::Which::mode);
    drawSpeedRow = std::make_unique<SettingRow>(SettingRow::Which::drawSpeed);
    if (theApp->mode == randomSendMode) createRandomSendMembers();
}

ControlPanel::~ControlPanel() {
    waveformRow.reset();
    toneRow.reset();
    speedRow.reset();
    modeRow.reset();
    playTimeRow.reset();
    drawSpeedRow.reset();
    playPauseButton.reset();
    stopButton.reset();
    restartButton.reset();
    demoButton.reset();
    englishButton.reset();
    japaneseButton.reset();
    numberButton.reset();
    signButton.reset();
    ieButton.reset();
    blindButton.reset();
}

// Each slot is read when its turn comes: a mode change by the mode row creates or
// deletes the later slots within this same pass.
void ControlPanel::update() {
    for (std::unique_ptr<SettingRow>* row :
         {&waveformRow, &toneRow, &speedRow, &modeRow, &playTimeRow, &drawSpeedRow}) {
        if (*row) (*row)->update();
    }
    for (std::unique_ptr<ButtonWidget>* widget :
         {&playPauseButton, &stopButton, &restartButton, &demoButton, &englishButton, &japaneseButton,
          &numberButton, &signButton, &ieButton, &blindButton}) {
        if (*widget) (*widget)->update();
    }
}

void ControlPanel::draw() const {
    for (const std::unique_ptr<SettingRow>* row :
         {&waveformRow, &toneRow, &speedRow, &modeRow, &playTimeRow, &drawSpeedRow}) {
        if (*row) (*row)->draw();
    }
    for (const std::unique_ptr<ButtonWidget>* widget :
         {&playPauseButton, &stopButton, &restartButton, &demoButton, &englishButton, &japaneseButton,
          &numberButton, &signButton, &ieButton, &blindButton}) {
        if (*widget) (*widget)->draw();
    }
}

void ControlPanel::createRandomSendMembers() {
    if (!playTimeRow) playTimeRow = std::make_unique<SettingRow>(SettingRow::Which::playTime);
    using W = ButtonWidget::Which;
    const auto create = [](std::unique_ptr<ButtonWidget>& slot, W which) {
        if (!slot) slot = std::make_unique<ButtonWidget>(which);
    };
    create(playPauseButton, W::playPause);
    create(stopButton, W::stop);
    create(restartButton, W::restart);
    create(demoButton, W::demo);
    create(englishButton, W::english);
    create(japaneseButton, W::japanese);
    create(numberButton, W::number);
    create(signButton, W::sign);
    create(ieButton, W::ie);
    create(blindButton, W::blind);
}

void ControlPanel::deleteRandomSendMembers() {
    playTimeRow.reset();
    playPauseButton.reset();
    stopButton.reset();
    restartButton.reset();
    demoButton.reset();
    englishButton.reset();
    japaneseButton.reset();
    numberButton.reset();
    signButton.reset();
    ieButton.reset();
    blindButton.reset();
}
