// ControlPanel: its sixteen slots, their order, and the random-send members.
#include "panel/ControlPanel.h"

namespace {

template <class E>
constexpr std::size_t slot(E which) {
    return static_cast<std::size_t>(which);
}

}  // namespace

ControlPanel::ControlPanel(const BoardModel& model) {
    using W = SettingRow::Which;
    for (W which : {W::waveform, W::tone, W::speed, W::mode, W::drawSpeed})
        rows_[slot(which)] = std::make_unique<SettingRow>(which, model);
    if (model.mode() == Mode::randomSend) addRandomSendMembers(model);
}

ControlPanel::~ControlPanel() {
    for (auto& row : rows_) row.reset();
    for (auto& widget : widgets_) widget.reset();
}

void ControlPanel::update(const FrameInput& input, BoardModel& model) {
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

void ControlPanel::addRandomSendMembers(const BoardModel& model) {
    auto& playTime = rows_[slot(SettingRow::Which::playTime)];
    if (!playTime) playTime = std::make_unique<SettingRow>(SettingRow::Which::playTime, model);
    for (std::size_t i = 0; i < widgetCount; ++i)
        if (!widgets_[i]) widgets_[i] = std::make_unique<ButtonWidget>(static_cast<ButtonWidget::Which>(i));
}

void ControlPanel::removeRandomSendMembers() {
    rows_[slot(SettingRow::Which::playTime)].reset();
    for (auto& widget : widgets_) widget.reset();
}

const SettingRow* ControlPanel::row(SettingRow::Which which) const { return rows_[slot(which)].get(); }

const ButtonWidget* ControlPanel::widget(ButtonWidget::Which which) const {
    return widgets_[slot(which)].get();
}
