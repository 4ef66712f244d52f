// SettingRow: one labelled setting of the board, its value text rebuilt every frame,
// its two step buttons and, for the waveform, tone and speed rows, two shortcut keys
// that act once per press.
#include "panel/SettingRow.h"

#include <array>
#include <cstdio>

#include "app/App.h"

namespace {

constexpr double decreaseX = 620.0;
constexpr double increaseX = 780.0;
constexpr int boardLeft = 600;
constexpr int boardWidth = 200;
constexpr int valueBelowLabel = 25;
constexpr int buttonsBelowLabel = 36;
constexpr int noKey = -1;

struct RowLayout {
    const char* label;
    int labelY;
    int decreaseKind;
    int increaseKind;
    int firstKey;
    int secondKey;
};

RowLayout layoutOf(SettingRow::Which which) {
    using W = SettingRow::Which;
    switch (which) {
        case W::waveform:
            return {"波形タイプ", 400, 0, 1, kit::key::left, kit::key::right};
        case W::tone:
            return {"トーン周波数", 470, 2, 3, kit::key::up, kit::key::down};
        case W::speed:
            return {"通信速度", 540, 6, 7, kit::key::keypadPlus, kit::key::keypadMinus};
        case W::mode:
            return {"モード", 10, 4, 5, noKey, noKey};
        case W::playTime:
            return {"再生時間", 260, 8, 9, noKey, noKey};
        case W::drawSpeed:
            return {"描画速度", 330, 10, 11, noKey, noKey};
    }
    return {"", 0, 0, 0, noKey, noKey};
}

constexpr std::array<const char*, 4> modeNames{"発振器", "ノート", "テープ", "乱数送信"};
constexpr std::array<const char*, 6> waveformNames{"正弦波",     "矩形波",   "三角波",
                                                   "ノコギリ波", "パルス波", "パルス波2"};

// A name from a table; an index out of range (never produced by the setters) shows nothing.
template <std::size_t N>
std::string nameOf(const std::array<const char*, N>& names, int index) {
    if (index < 0 || index >= static_cast<int>(N)) return "";
    return names[static_cast<std::size_t>(index)];
}

std::string valueText(SettingRow::Which which) {
    const App& app = *theApp;
    char number[32];
    using W = SettingRow::Which;
    switch (which) {
        case W::waveform:
            return nameOf(waveformNames, app.waveform);
        case W::mode:
            return nameOf(modeNames, app.mode);
        case W::tone:
            std::snprintf(number, sizeof number, "%d", app.toneHz);
            return std::string(number) + "[Hz]";
        case W::speed:
            std::snprintf(number, sizeof number, "%d", app.speedCpm);
            return std::string(number) + "[字/分]";
        case W::playTime:
            std::snprintf(number, sizeof number, "%d", app.playMinutes);
            return std::string(number) + "[分]";
        case W::drawSpeed:
            std::snprintf(number, sizeof number, "%0.1f", app.drawSpeed);
            return std::string(number) + "[倍]";
    }
    return "";
}

void firstKeyAction(SettingRow::Which which) {
    App& app = *theApp;
    using W = SettingRow::Which;
    if (which == W::waveform) app.setWaveform(app.waveform - 1);
    if (which == W::tone) app.setToneHz(app.toneHz + 10);
    if (which == W::speed && app.sendEditable == 1) app.setSpeed(app.speedCpm + 1);
}

void secondKeyAction(SettingRow::Which which) {
    App& app = *theApp;
    using W = SettingRow::Which;
    if (which == W::waveform) app.setWaveform(app.waveform + 1);
    if (which == W::tone) app.setToneHz(app.toneHz - 10);
    if (which == W::speed && app.sendEditable == 1) app.setSpeed(app.speedCpm - 1);
}

// Left edge that centres a text of this width on the board (truncating division,
// so a text wider than the board is not cut but shifted only slightly).
int centredX(int width) { return boardLeft + (boardWidth - width) / 2; }

}  // namespace

SettingRow::SettingRow(Which w) : which(w) {
    const RowLayout layout = layoutOf(which);
    label = layout.label;
    value = valueText(which);
    labelWidth = kit::measureTextWidth(label);
    valueWidth = kit::measureTextWidth(value);
    const double buttonY = layout.labelY + buttonsBelowLabel;
    decreaseButton = std::make_unique<PanelButton>(decreaseX, buttonY, layout.decreaseKind);
    increaseButton = std::make_unique<PanelButton>(increaseX, buttonY, layout.increaseKind);
}

void SettingRow::update() {
    decreaseButton->stepUpdate();
    increaseButton->stepUpdate();

    const RowLayout layout = layoutOf(which);
    if (layout.firstKey != noKey) {
        firstKeyWasDown = firstKeyDown;
        secondKeyWasDown = secondKeyDown;
        firstKeyDown = kit::isKeyDown(layout.firstKey) == 1 ? 1 : 0;
        secondKeyDown = kit::isKeyDown(layout.secondKey) == 1 ? 1 : 0;
        if (firstKeyDown == 1 && firstKeyWasDown == 0) firstKeyAction(which);
        if (secondKeyDown == 1 && secondKeyWasDown == 0) secondKeyAction(which);
    }

    // Rebuilt after the buttons and keys, so a change shows in this frame.
    value = valueText(which);
    valueWidth = kit::measureTextWidth(value);
}

void SettingRow::draw() const {
    decreaseButton->stepDraw();
    increaseButton->stepDraw();
    const int labelY = layoutOf(which).labelY;
    kit::drawText(centredX(labelWidth), labelY, label, theApp->black, theApp->labelFont, 0);
    kit::drawText(centredX(valueWidth), labelY + valueBelowLabel, value, theApp->black, theApp->labelFont, 0);
}
