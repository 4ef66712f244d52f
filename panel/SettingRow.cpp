// SettingRow: texts, step buttons, shortcut keys and the value shown in this frame.
#include "panel/SettingRow.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr double decreaseX = 620.0;
constexpr double increaseX = 780.0;
constexpr int stepHalfSize = 11;  // step buttons: 23 x 23
constexpr int boardLeft = 600;
constexpr int boardWidth = 200;
constexpr int valueBelowLabel = 25;
constexpr int buttonsBelowLabel = 36;
constexpr int noKey = -1;

enum class Arrows { cursors, minusPlus };

struct RowLayout {
    const char* label;
    int labelY;
    ActionKind action;
    int buttonStep;  // the increase button's step; the decrease button's is its negative
    Arrows arrows;
    int firstKey;   // steps by firstKeyStep
    int secondKey;  // steps by -firstKeyStep
    int firstKeyStep;
};

RowLayout layoutOf(SettingRow::Which which) {
    using W = SettingRow::Which;
    switch (which) {
        case W::waveform:
            return {"波形タイプ",    400, ActionKind::waveformStep, 1, Arrows::cursors, kit::key::left,
                    kit::key::right, -1};
        case W::tone:
            return {"トーン周波数",    470,          ActionKind::toneStep, 10,
                    Arrows::minusPlus, kit::key::up, kit::key::down,       10};
        case W::speed:
            return {"通信速度",
                    540,
                    ActionKind::speedStep,
                    1,
                    Arrows::minusPlus,
                    kit::key::keypadPlus,
                    kit::key::keypadMinus,
                    1};
        case W::mode:
            return {"モード", 10, ActionKind::modeStep, 1, Arrows::cursors, noKey, noKey, 0};
        case W::playTime:
            return {"再生時間", 260, ActionKind::playTimeStep, 1, Arrows::minusPlus, noKey, noKey, 0};
        case W::drawSpeed:
            return {"描画速度", 330, ActionKind::drawSpeedStep, 1, Arrows::minusPlus, noKey, noKey, 0};
    }
    return {"", 0, ActionKind::modeStep, 0, Arrows::cursors, noKey, noKey, 0};
}

// Speed and playback time are locked while a random text exists.
bool lockedWhileSending(SettingRow::Which which) {
    return which == SettingRow::Which::speed || which == SettingRow::Which::playTime;
}

constexpr std::array<const char*, modeCount> modeNames{"発振器", "ノート", "テープ", "乱数送信"};
constexpr std::array<const char*, waveformCount> waveformNames{"正弦波",     "矩形波",   "三角波",
                                                               "ノコギリ波", "パルス波", "パルス波2"};

std::string withUnit(int value, const char* unit) { return std::to_string(value) + unit; }

std::string withUnit(double value, const char* unit) {
    char number[32];
    std::snprintf(number, sizeof number, "%0.1f", value);
    return std::string(number) + unit;
}

std::string valueText(SettingRow::Which which, const BoardModel& model) {
    const Settings& s = model.settings();
    using W = SettingRow::Which;
    switch (which) {
        case W::waveform:
            return waveformNames[static_cast<std::size_t>(s.waveform)];
        case W::mode:
            return modeNames[static_cast<std::size_t>(model.mode())];
        case W::tone:
            return withUnit(s.toneHz, "[Hz]");
        case W::speed:
            return withUnit(s.speedCpm, "[字/分]");
        case W::playTime:
            return withUnit(s.playMinutes, "[分]");
        case W::drawSpeed:
            return withUnit(model.drawSpeed(), "[倍]");
    }
    return "";
}

// Left edge that centres a text of this width on the board (truncating division,
// so a text wider than the board is not cut but shifted only slightly).
int centredX(int width) { return boardLeft + (boardWidth - width) / 2; }

}  // namespace

SettingRow::SettingRow(Which which, const BoardModel& model)
    : which_(which),
      label_(layoutOf(which).label),
      decrease_(decreaseX, layoutOf(which).labelY + buttonsBelowLabel, stepHalfSize, stepHalfSize),
      increase_(increaseX, layoutOf(which).labelY + buttonsBelowLabel, stepHalfSize, stepHalfSize) {
    labelWidth_ = kit::measureTextWidth(label_);
    refreshValue(model);
}

void SettingRow::refreshValue(const BoardModel& model) {
    value_ = valueText(which_, model);
    valueWidth_ = kit::measureTextWidth(value_);
}

void SettingRow::update(const FrameInput& input, BoardModel& model) {
    const RowLayout layout = layoutOf(which_);
    if (decrease_.track(input)) model.apply({layout.action, -layout.buttonStep});
    if (lockedWhileSending(which_) && !model.sendEditable()) decrease_.setLook(Look::dark);
    if (increase_.track(input)) model.apply({layout.action, layout.buttonStep});
    if (lockedWhileSending(which_) && !model.sendEditable()) increase_.setLook(Look::dark);

    if (layout.firstKey != noKey) {
        if (input.pressed(layout.firstKey)) model.apply({layout.action, layout.firstKeyStep});
        if (input.pressed(layout.secondKey)) model.apply({layout.action, -layout.firstKeyStep});
    }

    // Rebuilt after the buttons and keys, so a change shows in this frame.
    refreshValue(model);
}

void SettingRow::draw(const Assets& assets) const {
    const RowLayout layout = layoutOf(which_);
    const bool cursors = layout.arrows == Arrows::cursors;
    decrease_.draw(cursors ? assets.leftCursor : assets.minus);
    increase_.draw(cursors ? assets.rightCursor : assets.plus);
    kit::drawText(centredX(labelWidth_), layout.labelY, label_, black, assets.labelFont.handle, 0);
    kit::drawText(centredX(valueWidth_), layout.labelY + valueBelowLabel, value_, black,
                  assets.labelFont.handle, 0);
}
