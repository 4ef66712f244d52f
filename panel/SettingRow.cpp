// Placeholder (being written).
#include "panel/SettingRow.h"
SettingRow::SettingRow(Which w) : which(w) {}
void SettingRow::update() {}
void SettingRow::draw() const {}
