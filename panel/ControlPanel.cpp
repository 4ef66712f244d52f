// Placeholder (being written).
#include "panel/ControlPanel.h"
ControlPanel::ControlPanel() {}
ControlPanel::~ControlPanel() {}
void ControlPanel::update() {}
void ControlPanel::draw() const {}
void ControlPanel::createRandomSendMembers() {}
void ControlPanel::deleteRandomSendMembers() {}
