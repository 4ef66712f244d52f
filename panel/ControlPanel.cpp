// ControlPanel: its slots, their order, and the members each mode wants.
#include "panel/ControlPanel.h"

namespace {

// Turns an enumerator into its array index, so both slot arrays follow the enums' declaration
// order: the first enumerator is slot 0, and so on.
template <class E>
constexpr std::size_t slot(E which) {
    return static_cast<std::size_t>(which);
}

}  // namespace

// Only these four rows are built here. fitMembers adds the mode's own rows and buttons, and it
// never removes these four, so they stay for the panel's whole life.
ControlPanel::ControlPanel(const BoardModel& model) {
    using W = SettingRow::Which;
    for (W which : {W::waveform, W::tone, W::speed, W::mode})
        rows_[slot(which)] = std::make_unique<SettingRow>(which, model);
    fitMembers(model);
}

// Releases rows before widgets, each in ascending slot order. Without this, the arrays' own
// destruction would release widgets first and each array from its last slot back.
ControlPanel::~ControlPanel() {
    for (auto& row : rows_) row.reset();
    for (auto& widget : widgets_) widget.reset();
}

void ControlPanel::update(const FrameInput& input, BoardModel& model) {
    // Each slot is tested for null when its turn comes, so a slot emptied earlier in this same
    // pass is skipped.
    for (auto& row : rows_)
        if (row) row->update(input, model);
    for (auto& widget : widgets_)
        if (widget) widget->update(input, model);
}

void ControlPanel::draw(const Assets& assets, const BoardModel& model) const {
    for (const auto& row : rows_)
        if (row) row->draw(assets);
    for (const auto& widget : widgets_)
        if (widget) widget->draw(assets, model);
}

// If the row is not wanted, the slot empties. If it is wanted and already present, it is left
// untouched and keeps its state. Only a wanted, empty slot gets a fresh row.
void ControlPanel::fitRow(SettingRow::Which which, bool wanted, const BoardModel& model) {
    auto& row = rows_[slot(which)];
    if (!wanted) {
        row.reset();
    } else if (!row) {
        row = std::make_unique<SettingRow>(which, model);
    }
}

// copyBoard counts only when a widget is built. An existing widget keeps the copyBoard it was
// built with, which is why fitMembers first resets the ones whose board changed.
void ControlPanel::fitWidget(ButtonWidget::Which which, bool wanted, bool copyBoard) {
    auto& widget = widgets_[slot(which)];
    if (!wanted) {
        widget.reset();
    } else if (!widget) {
        widget = std::make_unique<ButtonWidget>(which, copyBoard);
    }
}

void ControlPanel::fitMembers(const BoardModel& model) {
    using R = SettingRow::Which;
    using B = ButtonWidget::Which;
    const bool send = model.mode() == Mode::randomSend;
    // Copy and echo draw on the same material, from the same board.
    const bool drill = model.mode() == Mode::copy || model.mode() == Mode::echo;
    // Echo counts as copy for every member below, except the play time row.
    const bool copy = drill;
    const Material material = model.copyChoice().material;
    // Outside copy and echo, koch and groups are false whatever material copyChoice still holds.
    const bool koch = copy && material == Material::koch;
    const bool groups = copy && material == Material::groups;

    // Leaving or entering copy moves the character buttons: they start afresh where they go.
    if (auto& english = widgets_[slot(B::english)]; english && (copy != english->copyBoard()))
        for (B which : {B::english, B::japanese, B::number, B::sign, B::ie}) widgets_[slot(which)].reset();
    if (auto& adaptive = widgets_[slot(B::adaptive)]; adaptive && copy != adaptive->copyBoard())
        adaptive.reset();

    // Exactly one of the drawing speed and effective speed rows is present in any mode.
    fitRow(R::drawSpeed, !copy, model);
    fitRow(R::playTime, send || model.mode() == Mode::copy, model);  // an echo run is its items
    fitRow(R::effectiveSpeed, copy, model);
    fitRow(R::material, copy, model);
    fitRow(R::lesson, koch, model);
    for (B which : {B::playPause, B::stop, B::restart, B::demo, B::blind}) fitWidget(which, send, false);
    // In copy with Koch lessons, for example, these two are present with copyBoard true, while the
    // three below and the five play buttons are absent.
    for (B which : {B::english, B::japanese}) fitWidget(which, send || koch || groups, copy);
    for (B which : {B::number, B::sign, B::ie}) fitWidget(which, send || groups, copy);
    for (B which : {B::copyStart, B::copyStop}) fitWidget(which, copy, true);
    fitWidget(B::adaptive, send || copy, copy);
}

// Null while the current mode has no member in that slot.
const SettingRow* ControlPanel::row(SettingRow::Which which) const { return rows_[slot(which)].get(); }

const ButtonWidget* ControlPanel::widget(ButtonWidget::Which which) const {
    return widgets_[slot(which)].get();
}
