// SettingRow: texts, step buttons, shortcut keys and the value shown in this frame.
#include "panel/SettingRow.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "core/Millis.h"
#include "core/Text.h"
#include "input/Keymap.h"

namespace {

constexpr double decreaseX = 620.0;
constexpr double increaseX = 780.0;
constexpr int stepHalfSize = 11;  // step buttons: 23 x 23
constexpr int boardLeft = 600;
constexpr int boardWidth = 200;
constexpr int valueBelowLabel = 25;
constexpr int buttonsBelowLabel = 36;
// The widest a value may be in the rows' font, between its step buttons; a wider one takes
// the narrow font.
constexpr int valueRoom = static_cast<int>(increaseX - decreaseX) - 2 * stepHalfSize - 8;
// A locked row's texts, faded as its buttons are.
constexpr kit::Colour lockedInk = 0x858B96;
// The note on a locked row: a slip of paper left of the board, level with the row's buttons.
constexpr const char* lockNoteText = N_("Stop the text to change this");
constexpr int noteRight = boardLeft - 6;
constexpr int notePadding = 8;
constexpr int noteHalfHeight = 14;
constexpr kit::Colour notePaper = 0xFFFDF5;
constexpr kit::Colour noteEdge = 0x9AA8B8;
constexpr kit::Colour noteInk = 0x1E2130;

enum class Arrows { cursors, minusPlus };

struct RowLayout {
    const char* label;  // empty: a row of its value alone, drawn where the label would be
    int labelY;
    ActionKind action;
    int step;  // the increase button's and key's step; the decrease one's is its negative
    Arrows arrows;
    std::optional<KeyCommand> decreaseKey;  // read from the keymap's everywhere table
    std::optional<KeyCommand> increaseKey;
    // Held, its buttons step on; not the mode's, whose every step ends what the last one began.
    bool repeats = true;
};

RowLayout layoutOf(SettingRow::Which which) {
    using W = SettingRow::Which;
    using C = KeyCommand;
    switch (which) {
        case W::waveform:
            return {N_("Waveform"),  400,          ActionKind::waveformStep, 1, Arrows::cursors,
                    C::waveformBack, C::waveformOn};
        case W::tone:
            return {N_("Tone"), 470, ActionKind::toneStep, 10, Arrows::minusPlus, C::toneDown, C::toneUp};
        case W::speed:
            return {N_("Speed"), 540, ActionKind::speedStep, 1, Arrows::minusPlus, C::speedDown, C::speedUp};
        case W::mode:
            return {N_("Mode"), 10, ActionKind::modeStep, 1, Arrows::cursors, {}, {}, false};
        case W::playTime:
            return {N_("Play time"), 260, ActionKind::playTimeStep, 1, Arrows::minusPlus, {}, {}};
        case W::drawSpeed:
            return {N_("Draw speed"), 330, ActionKind::drawSpeedStep, 1, Arrows::minusPlus, {}, {}};
        // Copy's rows: the effective speed where the drawing speed is (copy draws no tape), the
        // material and its lesson between the play buttons and the play time.
        case W::effectiveSpeed:
            return {N_("Effective speed"), 330, ActionKind::effectiveSpeedStep, 5, Arrows::minusPlus, {}, {}};
        case W::material:
            return {N_("Material"), 118, ActionKind::materialStep, 1, Arrows::cursors, {}, {}};
        case W::lesson:
            return {"", 212, ActionKind::lessonStep, 1, Arrows::minusPlus, {}, {}};
    }
    return {"", 0, ActionKind::modeStep, 0, Arrows::cursors, {}, {}};
}

// Speed and playback time are locked while a random text exists, and copy's choices while
// its text sounds.
bool lockedWhileSending(SettingRow::Which which) {
    using W = SettingRow::Which;
    return which == W::speed || which == W::playTime || which == W::effectiveSpeed || which == W::material ||
           which == W::lesson;
}

constexpr std::array<const char*, modeCount> modeNames{N_("Oscillator"), N_("Note"), N_("Tape"),
                                                       N_("Random send"), N_("Copy"), N_("Echo")};
constexpr std::array<const char*, std::size(allMaterials)> materialNames{
    N_("Koch lessons"), N_("Groups"), N_("Words"), N_("Callsigns"), N_("Q codes"), N_("Own text")};
constexpr std::array<const char*, waveformCount> waveformNames{
    N_("Sine"), N_("Square"), N_("Triangle"), N_("Sawtooth"), N_("Pulse"), N_("Narrow pulse")};

// A value in its unit, as the language writes it ("440 Hz", "440[Hz]").
template <class T>
std::string withUnit(const char* pattern, T value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string valueText(SettingRow::Which which, const BoardModel& model) {
    const Settings& s = model.settings();
    using W = SettingRow::Which;
    switch (which) {
        case W::waveform:
            return _(waveformNames[static_cast<std::size_t>(s.waveform)]);
        case W::mode:
            return _(modeNames[static_cast<std::size_t>(model.mode())]);
        case W::tone:
            return withUnit(_("%d Hz"), s.toneHz);
        case W::speed:
            return withUnit(_("%d chars/min"), s.speedCpm);
        case W::playTime:
            return withUnit(_("%d min"), s.playMinutes);
        case W::drawSpeed:
            return withUnit(_("%.1f×"), model.drawSpeed());
        case W::effectiveSpeed:
            return withUnit(_("%d chars/min"), model.copyChoice().effectiveCpm);
        case W::material:
            return _(materialNames[static_cast<std::size_t>(model.copyChoice().material)]);
        case W::lesson: {
            const CopyChoice copy = model.copyChoice();
            char text[64];
            std::snprintf(text, sizeof text, _("Lesson %d"), copy.lesson);
            return text;
        }
    }
    return "";
}

// A row of its value alone has its buttons beside the value.
int buttonsBelow(SettingRow::Which which) {
    return *layoutOf(which).label ? buttonsBelowLabel : buttonsBelowLabel - valueBelowLabel;
}
int valueBelow(SettingRow::Which which) { return *layoutOf(which).label ? valueBelowLabel : 0; }

// Left edge that centres a text of this width on the board (truncating division,
// so a text wider than the board is not cut but shifted only slightly).
int centredX(int width) { return boardLeft + (boardWidth - width) / 2; }

}  // namespace

SettingRow::SettingRow(Which which, const BoardModel& model)
    : which_(which),
      label_(*layoutOf(which).label ? _(layoutOf(which).label) : ""),
      decrease_(decreaseX, layoutOf(which).labelY + buttonsBelow(which), stepHalfSize, stepHalfSize),
      increase_(increaseX, layoutOf(which).labelY + buttonsBelow(which), stepHalfSize, stepHalfSize) {
    labelWidth_ = kit::measureTextWidth(label_);
    refreshValue(model);
}

void SettingRow::refreshValue(const BoardModel& model) {
    value_ = valueText(which_, model);
    valueWidth_ = kit::measureTextWidth(value_);
}

void SettingRow::update(const FrameInput& input, BoardModel& model) {
    const RowLayout layout = layoutOf(which_);
    const std::int32_t now = kit::millis();
    locked_ = lockedWhileSending(which_) && !model.sendEditable();
    decrease_.setEnabled(!locked_);
    increase_.setEnabled(!locked_);
    const auto step = [&](bool fired, int by) {
        if (!fired) return;
        if (locked_) {
            noteFromMs_ = now;
            return;
        }
        model.apply({layout.action, by});
    };
    const auto buttonStep = [&](PanelButton& button) {
        return layout.repeats ? button.trackRepeating(input, now) : button.track(input);
    };
    step(buttonStep(decrease_), -layout.step);
    step(buttonStep(increase_), layout.step);
    step(keyStep(input, model.mode(), layout.increaseKey, increaseKeyHeld_, now), layout.step);
    step(keyStep(input, model.mode(), layout.decreaseKey, decreaseKeyHeld_, now), -layout.step);

    // Rebuilt after the buttons and keys, so a change shows in this frame.
    refreshValue(model);
}

bool SettingRow::keyStep(const FrameInput& input, Mode mode, std::optional<KeyCommand> key,
                         HoldRepeat& repeat, std::int32_t nowMs) {
    if (!key) return false;
    // Read through the mode: where the user types, Keypad + and - type instead.
    const KeyContext context = modeContext(mode);
    if (commandPressedIn(input, KeyContext::everywhere, context, *key)) {
        // A key pressed while the row is locked does not start stepping when it unlocks.
        if (locked_)
            repeat.stop();
        else
            repeat.start(nowMs);
        return true;
    }
    if (locked_ || !commandHeldIn(input, KeyContext::everywhere, context, *key)) {
        repeat.stop();
        return false;
    }
    return repeat.due(nowMs);
}

std::string SettingRow::lockNote(std::int32_t nowMs) const {
    if (!locked_ || !noteFromMs_ || millis::between(nowMs, *noteFromMs_) >= lockNoteMs) return "";
    return _(lockNoteText);
}

void SettingRow::draw(const Assets& assets) const {
    const RowLayout layout = layoutOf(which_);
    const bool cursors = layout.arrows == Arrows::cursors;
    decrease_.draw(cursors ? assets.leftCursor : assets.minus);
    increase_.draw(cursors ? assets.rightCursor : assets.plus);
    const kit::Colour ink = locked_ ? lockedInk : black;
    if (!label_.empty())
        kit::drawText(centredX(labelWidth_), layout.labelY, label_, ink, assets.labelFont.handle);
    drawLockNote(assets);
    const int valueY = layout.labelY + valueBelow(which_);
    if (valueWidth_ <= valueRoom) {
        kit::drawText(centredX(valueWidth_), valueY, value_, ink, assets.labelFont.handle);
        return;
    }
    // Its middle where the rows' font would have it.
    const int narrowWidth = valueWidth_ * narrowLabelFontSize / labelFontSize;
    kit::drawText(centredX(narrowWidth), valueY + (labelFontSize - narrowLabelFontSize) / 2, value_, ink,
                  assets.narrowLabelFont.handle);
}

void SettingRow::drawLockNote(const Assets& assets) const {
    const std::string note = lockNote(kit::millis());
    if (note.empty()) return;
    const int width = kit::measureFontText(assets.narrowLabelFont.handle, note) + 2 * notePadding;
    const int middle = static_cast<int>(increase_.centreY());
    const int left = noteRight - width;
    kit::drawBox(left, middle - noteHalfHeight, noteRight, middle + noteHalfHeight, notePaper, true);
    kit::drawBox(left, middle - noteHalfHeight, noteRight, middle + noteHalfHeight, noteEdge, false);
    kit::drawText(left + notePadding, middle - narrowLabelFontSize / 2 - 1, note, noteInk,
                  assets.narrowLabelFont.handle);
}
