// Placeholder (being written).
#include "panel/ButtonWidget.h"
ButtonWidget::ButtonWidget(Which w) : which(w) {}
void ButtonWidget::update() {}
void ButtonWidget::draw() const {}
